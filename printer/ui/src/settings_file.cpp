// The per-user settings file: one whole read, change and rewrite of the config-object tree per call.
#include "settings_file.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cfgobjfile.h"
#include "shlobj.h"
#include "ui_context.h"

namespace driverui {
namespace {

constexpr char kVersion[] = "1.001";
const WCHAR kUiParam[] = TEXT("UIParam");
const WCHAR kCurrent[] = TEXT("cursetting");
const WCHAR *const kSubtrees[] = {TEXT("savesetting"), TEXT("cursetting"), TEXT("cuspapersetting"),
                                  TEXT("watermarksetting")};

bool NameFits(LPCWSTR name) { return name && lstrlenW(name) <= kMaxEntryName; }

// A loaded file, freed with this.
struct LoadedFile {
  CfgObjFile *file = nullptr;
  ~LoadedFile() { CfgFile_Free(file); }
  CfgObj *root() const { return file ? file->root : nullptr; }
};

bool OpenFile(LoadedFile *out, WCHAR (&path)[MAX_PATH]) {
  if (!GetSettingsFilePath(path)) return false;
  out->file = CfgFile_Load(path, kVersion);
  return out->file != nullptr;
}

CfgObj *FindSubtree(CfgObj *root, LPCWSTR subtree) {
  CfgFileHlper helper;
  CfgObj *param = helper.GetObj(root, kUiParam, true);
  return param ? helper.GetObj(param, subtree, true) : nullptr;
}

bool MakeFolder(const WCHAR *path) {
  return CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// A file that is no settings file is kept aside, not lost, before a new one takes its place.
bool SetAside(const WCHAR *path) {
  WCHAR aside[MAX_PATH + 8];
  lstrcpynW(aside, path, MAX_PATH);
  lstrcatW(aside, TEXT(".bak"));
  return MoveFileExW(path, aside, MOVEFILE_REPLACE_EXISTING) != FALSE;
}

}  // namespace

bool GetSettingsFilePath(WCHAR (&path)[MAX_PATH]) {
  WCHAR folder[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, folder))) return false;
  static const WCHAR *const kFolders[] = {TEXT("\\TAMREL QUIVENT"), TEXT("\\TAMREL QUIVENT"), TEXT("\\TQ4K90")};
  std::u16string built = folder;
  for (const WCHAR *part : kFolders) {
    built += part;
    if (built.size() >= MAX_PATH || !MakeFolder(built.c_str())) return false;
  }
  built += TEXT("\\TQ4K90settings.dat");
  if (built.size() >= MAX_PATH) return false;
  memcpy(path, built.c_str(), (built.size() + 1) * sizeof(WCHAR));
  return true;
}

int InitSettingsFile() {
  WCHAR path[MAX_PATH];
  LoadedFile loaded;
  CfgFileHlper helper;
  if (!OpenFile(&loaded, path) || !helper.GetObj(loaded.root(), TEXT("version"), true)) {
    CfgFile_Free(loaded.file);
    loaded.file = nullptr;
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES && !SetAside(path)) return 0;
    if (!OpenFile(&loaded, path)) return 0;
  }
  bool changed = false;
  CfgObj *param = helper.GetObj(loaded.root(), kUiParam, true);
  if (!param) {
    param = helper.AddObj(loaded.root(), kUiParam, "null", nullptr, 0);
    changed = true;
  }
  if (!param) return 0;
  for (const WCHAR *subtree : kSubtrees) {
    if (helper.GetObj(param, subtree, true)) continue;
    if (!helper.AddObj(param, subtree, "null", nullptr, 0)) return 0;
    changed = true;
  }
  return !changed || CfgFile_Save(loaded.file) ? 1 : 0;
}

void PackSettingRecord(const UIContext *context, BYTE (&record)[kSettingRecordSize]) {
  memset(record, 0, sizeof record);
  memcpy(record, &context->devmode.dmPrivate, kPrivateSize);
  memcpy(record + kPrivateSize, &context->devmode.dmPublic, kPublicSize);
}

CStringList32::CStringList32() : m_names(new WCHAR[32][64]()) {}
CStringList32::~CStringList32() { delete[] m_names; }

bool CStringList32::Contains(LPCWSTR name) const {
  if (!name) return false;
  for (int i = 0; i < m_count && i < 32; ++i)
    if (lstrcmpW(m_names[i], name) == 0) return true;
  return false;
}

CSettingBase::~CSettingBase() = default;

int CSettingBase::Store(LPCWSTR subtree, LPCWSTR name, const void *record, int size, bool onlyEntry) {
  if (!NameFits(name) || !*name || !record || size <= 0) return 0;
  WCHAR path[MAX_PATH];
  LoadedFile loaded;
  if (!OpenFile(&loaded, path)) return 0;
  CfgObj *node = FindSubtree(loaded.root(), subtree);
  if (!node) return 0;
  CfgFileHlper helper;
  if (onlyEntry) {
    while (!node->children.empty()) helper.DelObj(node, node->children.back(), true);
  } else {
    helper.DelObj(node, name, true);
  }
  if (!helper.AddObj(node, name, "binary", record, size)) return 0;
  return CfgFile_Save(loaded.file) ? 1 : 0;
}

int CSettingBase::Fetch(LPCWSTR subtree, LPCWSTR name, void *out, int size) {
  if (!NameFits(name) || !out) return 0;
  WCHAR path[MAX_PATH];
  LoadedFile loaded;
  if (!OpenFile(&loaded, path)) return 0;
  CfgObj *node = FindSubtree(loaded.root(), subtree);
  CfgObj *entry = node ? CfgFileHlper().GetObj(node, name, true) : nullptr;
  if (!entry || entry->len != size || !entry->payload) return 0;
  memcpy(out, entry->payload, size);
  return 1;
}

int CSettingBase::Save(LPCWSTR name, const void *record, int size) { return Store(m_subtree, name, record, size, false); }

int CSettingBase::Delete(LPCWSTR name) {
  if (!NameFits(name)) return 0;
  WCHAR path[MAX_PATH];
  LoadedFile loaded;
  if (!OpenFile(&loaded, path)) return 0;
  CfgObj *node = FindSubtree(loaded.root(), m_subtree);
  if (!node || !CfgFileHlper().DelObj(node, name, true)) return 0;
  return CfgFile_Save(loaded.file) ? 1 : 0;
}

int CSettingBase::Load(LPCWSTR name, void *out, int size) { return Fetch(m_subtree, name, out, size); }

int CSettingBase::SaveCurrent(LPCWSTR) { return 0; }

int CSettingBase::Enum(WCHAR (*names)[64], int count) {
  WCHAR path[MAX_PATH];
  LoadedFile loaded;
  if (!OpenFile(&loaded, path)) return 0;
  CfgObj *node = FindSubtree(loaded.root(), m_subtree);
  if (!node) return 0;
  if (!names) return static_cast<int>(node->children.size());
  int n = 0;
  for (CfgObj *child : node->children) {
    if (n >= count) break;
    if (MultiByteToWideChar(CP_UTF8, 0, child->name, -1, names[n], 64) <= 0) {
      // A name longer than the list's 63 characters is cut there.
      WCHAR full[128];
      if (MultiByteToWideChar(CP_UTF8, 0, child->name, -1, full, 128) <= 0) full[0] = 0;
      lstrcpynW(names[n], full, 64);
    }
    ++n;
  }
  return n;
}

int CSettingBase::InitFile() { return InitSettingsFile(); }
int CSettingBase::GetCount() { return Enum(nullptr, 0); }
int CSettingBase::GetMaxCount() { return kMaxSettingEntries; }

int CSaveSetting::Save(LPCWSTR name, const void *, int) {
  if (!m_context) return 0;
  auto record = std::make_unique<BYTE[]>(kSettingRecordSize);
  PackSettingRecord(m_context, *reinterpret_cast<BYTE(*)[kSettingRecordSize]>(record.get()));
  return Store(m_subtree, name, record.get(), kSettingRecordSize, false);
}

int CSaveSetting::Adopt(const BYTE *record) {
  // The file is the user's to edit: a stored favorite passes the checks of any outside DEVMODE,
  // and its header is the driver's own whatever the file says.
  auto stored = std::make_unique<DRVDEVMODE>();
  memcpy(&stored->dmPrivate, record, kPrivateSize);
  memcpy(&stored->dmPublic, record + kPrivateSize, kPublicSize);
  stored->dmPublic.dmSpecVersion = kSpecVersion;
  stored->dmPublic.dmDriverVersion = kDriverVersion;
  stored->dmPublic.dmSize = kPublicSize;
  stored->dmPublic.dmDriverExtra = kPrivateSize;
  stored->dmPublic.dmDeviceName[CCHDEVICENAME - 1] = 0;
  auto merged = std::make_unique<DRVDEVMODE>(m_context->devmode);
  if (!MergeDevmode(merged.get(), &stored->dmPublic)) return 0;
  m_context->devmode = *merged;
  return 1;
}

int CSaveSetting::Load(LPCWSTR name, void *, int) {
  if (!m_context) return 0;
  auto record = std::make_unique<BYTE[]>(kSettingRecordSize);
  if (!Fetch(m_subtree, name, record.get(), kSettingRecordSize)) return 0;
  return Adopt(record.get());
}

int CSaveSetting::SaveCurrent(LPCWSTR name) {
  if (!m_context) return 0;
  auto record = std::make_unique<BYTE[]>(kSettingRecordSize);
  PackSettingRecord(m_context, *reinterpret_cast<BYTE(*)[kSettingRecordSize]>(record.get()));
  return Store(kCurrent, name, record.get(), kSettingRecordSize, true);
}

int CSaveSetting::LoadCurrent(WCHAR (*name)[64]) {
  if (!m_context) return 0;
  WCHAR path[MAX_PATH];
  LoadedFile loaded;
  if (!OpenFile(&loaded, path)) return 0;
  CfgObj *node = FindSubtree(loaded.root(), kCurrent);
  if (!node || node->children.empty()) return 0;
  CfgObj *entry = node->children.back();
  if (entry->len != kSettingRecordSize || !entry->payload || !Adopt(entry->payload)) return 0;
  if (name && MultiByteToWideChar(CP_UTF8, 0, entry->name, -1, *name, 64) <= 0) (*name)[0] = 0;
  return 1;
}

int CSaveSetting::InitFile() {
  // The favorites' own set-up makes every subtree but the watermarks'; the full set-up is a
  // superset and leaves an existing watermark subtree alone.
  return InitSettingsFile();
}

int CCusPaperSetting::Save(LPCWSTR name, const void *record, int size) {
  if (size != sizeof(CUSTOMPAPER)) return 0;
  return Store(m_subtree, name, record, size, false);
}

int CCusPaperSetting::Load(LPCWSTR name, void *out, int size) {
  if (size != sizeof(CUSTOMPAPER)) return 0;
  return Fetch(m_subtree, name, out, size);
}

int ListCustomPapersInFile(CUSTOMPAPER *out, int max) {
  if (!out || max <= 0) return 0;
  WCHAR path[MAX_PATH];
  LoadedFile loaded;
  // Reading never creates the file: without one there are no custom papers.
  if (!GetSettingsFilePath(path) || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return 0;
  if (!OpenFile(&loaded, path)) return 0;
  CfgObj *node = FindSubtree(loaded.root(), TEXT("cuspapersetting"));
  if (!node) return 0;
  int n = 0;
  for (CfgObj *child : node->children) {
    if (n >= max) break;
    if (child->len != sizeof(CUSTOMPAPER) || !child->payload) continue;
    memcpy(&out[n], child->payload, sizeof(CUSTOMPAPER));
    out[n].Name[24] = 0;
    ++n;
  }
  return n;
}

int FindCustomPaperByIdInFile(int paperId, CUSTOMPAPER *out) {
  if (!out) return 0;
  std::vector<CUSTOMPAPER> papers(64);
  int n = ListCustomPapersInFile(papers.data(), static_cast<int>(papers.size()));
  for (int i = 0; i < n; ++i)
    if (papers[i].PaperId == paperId) {
      *out = papers[i];
      return 1;
    }
  return 0;
}

}  // namespace driverui

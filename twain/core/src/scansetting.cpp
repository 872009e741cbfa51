// The scan-setting store: named settings and the current one in the user's settings file.
#include "scansetting.h"

#include <cstring>

#include "cfgobjfile.h"
#include "dsglobals.h"
#include "paper.h"
#include "shlobj.h"
#include "strsafe.h"

namespace {

// Stores scan settings as raw ScanSetting bytes in a tree-structured settings file under the
// user's application data. Each operation loads the file, finds its list below ScanParam, reads or
// changes it, saves after a change and frees the tree, so no open file state is shared between
// calls. InitSettingsFile creates the lists that the other functions look up; where a list is not
// found, they return 0. Records read back are range-checked before the caller gets them.
constexpr int kRecordSize = static_cast<int>(sizeof(ScanSetting));

// [TWAIN] "Version" as the 8-bit text the file's version node holds (at most 19 bytes).
void VersionText(char out[20]) {
  // The whole text is converted into a large buffer and then cut, because WideCharToMultiByte
  // fails instead of truncating when the target is too small.
  CString version = GetProfileText(TEXT("TWAIN"), TEXT("Version"));
  char wide[4 * MAX_PATH + 4] = {};
  WideCharToMultiByte(CP_ACP, 0, version, -1, wide, sizeof(wide), nullptr, nullptr);
  wide[19] = 0;
  memcpy(out, wide, 20);
}

bool NameFits(LPCWSTR name) { return name && lstrlenW(name) <= kSettingNameMax; }

// The caller owns the result and must release it with CfgFile_Free on each path, including failed
// ones.
CfgObjFile *Load() {
  WCHAR path[MAX_PATH];
  GetSettingsFilePath(path);
  char version[20];
  VersionText(version);
  return CfgFile_Load(path, version);
}

// "ScanParam" / |list| under the root.
CfgObj *List(CfgObjFile *file, LPCWSTR list) {
  CfgFileHlper h;
  CfgObj *param = h.GetObj(file->root, TEXT("ScanParam"), true);
  return param ? h.GetObj(param, list, true) : nullptr;
}

bool Within(int value, int count) { return value >= 0 && value < count; }

}  // namespace

// The braces zero every other field, so the defaults for source, size and the remaining choices
// are 0.
ScanSetting DefaultScanSetting() {
  ScanSetting s{};
  s.gamma = 18;
  s.threshold = 72;
  s.unit = 2;
  return s;
}

void ValidateScanSetting(ScanSetting *s) {
  const ScanSetting d = DefaultScanSetting();
  // The bytes come from a file, so the texts are terminated here before anything reads them as
  // strings.
  s->address[sizeof(s->address) - 1] = 0;
  s->host[sizeof(s->host) - 1] = 0;
  if (!Within(s->connection, 3)) s->connection = d.connection;
  if (!Within(s->source, 3)) s->source = d.source;
  if (!Within(s->colourMode, 3)) s->colourMode = d.colourMode;
  if (!Within(s->resolution, 7)) s->resolution = d.resolution;
  // Depends on source having been repaired above, since the limit differs by list: size 6 is kept
  // for the feeder but reset to 0 when source is 0.
  if (!Within(s->size, s->source == 0 ? kFlatbedPaperCount : kAdfPaperCount)) s->size = d.size;
  if (!Within(s->rotation, 4)) s->rotation = d.rotation;
  if (!Within(s->unit, 3)) s->unit = d.unit;
}

// The buffer must hold MAX_PATH characters. Besides building the path, this creates the folders it
// needs.
void GetSettingsFilePath(LPWSTR out) {
  LPCWSTR file = g_bAppMode ? TEXT("APPsettings.dat") : TEXT("settings.dat");
  WCHAR appData[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appData))) {
    // Without an application data folder the bare file name is used, which resolves against the
    // current directory.
    lstrcpynW(out, file, MAX_PATH);
    return;
  }
  CString folder = GetProfileText(TEXT("TWAIN"), TEXT("Setting Folder"));
  CString path = GetProfileText(TEXT("TWAIN"), TEXT("Setting Path"));
  WCHAR dir[MAX_PATH];
  // CreateDirectoryW makes one level per call, so the outer folder comes first. Its result is
  // ignored because the folder usually exists already. No separators are added, so the profile
  // texts must carry their own.
  StringCchPrintfW(dir, MAX_PATH, TEXT("%s%s"), appData, folder.GetString());
  CreateDirectoryW(dir, nullptr);
  StringCchPrintfW(dir, MAX_PATH, TEXT("%s%s"), appData, path.GetString());
  CreateDirectoryW(dir, nullptr);
  StringCchPrintfW(out, MAX_PATH, TEXT("%s%s"), dir, file);
  OutputDebugStringW(out);
}

int InitSettingsFile() {
  CfgObjFile *file = Load();
  if (!file) return 0;
  CfgFileHlper h;
  char version[20];
  VersionText(version);
  CfgObj *node = h.GetObj(file->root, TEXT("version"), true);
  // A node without a payload counts as a different version, which also keeps strcmp away from
  // null.
  bool same = node && node->payload && strcmp(reinterpret_cast<char *>(node->payload), version) == 0;
  if (!same) {
    WCHAR path[MAX_PATH];
    // Copied first because the path belongs to the file object that is freed next. The stored
    // settings are discarded with the old file.
    lstrcpynW(path, file->path, MAX_PATH);
    CfgFile_Free(file);
    DeleteFileW(path);
    file = Load();
    if (!file) return 0;
  }
  CfgObj *param = h.GetObj(file->root, TEXT("ScanParam"), true);
  if (!param) param = h.AddObj(file->root, TEXT("ScanParam"), "null", nullptr, 0);
  bool ok = param != nullptr;
  // Adds just the lists that are missing, so existing entries survive a repeated call. After one
  // failure ok stays false and the save is skipped.
  for (LPCWSTR list : {TEXT("savesetting"), TEXT("cursetting"), TEXT("cuspapersetting")})
    if (ok && !h.GetObj(param, list, true)) ok = h.AddObj(param, list, "null", nullptr, 0) != nullptr;
  ok = ok && CfgFile_Save(file);
  CfgFile_Free(file);
  return ok ? 1 : 0;
}

int GetSavedSettingNames(WCHAR (*names)[128], int count) {
  CfgObjFile *file = Load();
  if (!file) return 0;
  int n = 0;
  if (CfgObj *list = List(file, TEXT("savesetting"))) {
    CfgFileHlper h;
    // Null names asks for the number of saved settings, so a caller can size its array and call
    // again.
    n = names ? h.GetChildNames(list, names, count) : static_cast<int>(list->children.size());
  }
  CfgFile_Free(file);
  return n;
}

int SaveNamedSetting(LPCWSTR name, const ScanSetting *record) {
  if (!NameFits(name) || !record) return 0;
  CfgObjFile *file = Load();
  if (!file) return 0;
  CfgFileHlper h;
  int ok = 0;
  if (CfgObj *list = List(file, TEXT("savesetting"))) {
    // Removing the old entry first makes a save under an existing name replace it. The result is
    // ignored because a new name has nothing to remove.
    h.DelObj(list, name, true);
    ok = h.AddObj(list, name, "binary", record, kRecordSize) && CfgFile_Save(file);
  }
  CfgFile_Free(file);
  return ok;
}

int LoadNamedSetting(LPCWSTR name, ScanSetting *record) {
  if (!NameFits(name) || !record) return 0;
  CfgObjFile *file = Load();
  if (!file) return 0;
  CfgFileHlper h;
  int ok = 0;
  CfgObj *list = List(file, TEXT("savesetting"));
  CfgObj *node = list ? h.GetObj(list, name, true) : nullptr;
  // A record of any other length has a different layout and is refused, leaving the caller's
  // record untouched.
  if (node && node->len == kRecordSize && node->payload) {
    memcpy(record, node->payload, sizeof(ScanSetting));
    ValidateScanSetting(record);
    ok = 1;
  }
  CfgFile_Free(file);
  return ok;
}

int DeleteNamedSetting(LPCWSTR name) {
  if (!NameFits(name)) return 0;
  CfgObjFile *file = Load();
  if (!file) return 0;
  CfgFileHlper h;
  int ok = 0;
  CfgObj *list = List(file, TEXT("savesetting"));
  // Deleting a name that is not there returns 0 and does not rewrite the file.
  if (list && h.DelObj(list, name, true)) ok = CfgFile_Save(file) ? 1 : 0;
  CfgFile_Free(file);
  return ok;
}

int SaveCurrentSetting(LPCWSTR name, const ScanSetting *record) {
  if (!NameFits(name) || !record) return 0;
  CfgObjFile *file = Load();
  if (!file) return 0;
  CfgFileHlper h;
  int ok = 0;
  if (CfgObj *list = List(file, TEXT("cursetting"))) {
    // This list is kept to one entry. It is removed by node, not by name, because the previous
    // setting may have had another name.
    if (!list->children.empty()) h.DelObj(list, list->children.front(), true);
    ok = h.AddObj(list, name, "binary", record, kRecordSize) && CfgFile_Save(file);
  }
  CfgFile_Free(file);
  return ok;
}

int LoadCurrentSetting(ScanSetting *record, LPWSTR name) {
  if (!record || !name) return 0;
  CfgObjFile *file = Load();
  if (!file) return 0;
  int ok = 0;
  CfgObj *list = List(file, TEXT("cursetting"));
  CfgObj *node = list && !list->children.empty() ? list->children.front() : nullptr;
  // The setting's name is the node's name, converted into a buffer that must hold 128 characters.
  // The record is filled after that conversion succeeds.
  if (node && node->len == kRecordSize && node->payload &&
      MultiByteToWideChar(CP_UTF8, 0, node->name, -1, name, 128) > 0) {
    memcpy(record, node->payload, sizeof(ScanSetting));
    ValidateScanSetting(record);
    ok = 1;
  }
  CfgFile_Free(file);
  return ok;
}

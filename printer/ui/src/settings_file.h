// The per-user settings file TQ4K90settings.dat: favorites, the last settings used, named custom
// papers and user watermarks, each kept as a binary entry of a config-object tree.
#pragma once

#include "devmode.h"
#include "windows.h"

namespace driverui {

struct UIContext;

constexpr int kMaxEntryName = 32;      // characters of an entry's name
constexpr int kMaxSettingEntries = 16;  // the pages keep each subtree at this many entries
constexpr int kSettingRecordSize = kPrivateSize + kPublicSize + 512;

// The settings file's path, its folders made; false when there is no application-data folder.
bool GetSettingsFilePath(WCHAR (&path)[MAX_PATH]);
// Makes sure the file exists with all five subtrees. A file that cannot be read as a settings
// file is kept beside it as "TQ4K90settings.dat.bak" and a new one is made.
int InitSettingsFile();
// The 5576-byte favorite record of the context's DEVMODE: private block, public part, zeros.
void PackSettingRecord(const UIContext *context, BYTE (&record)[kSettingRecordSize]);
int FindCustomPaperByIdInFile(int paperId, CUSTOMPAPER *out);
// The stored custom papers in file order, at most |max|; the count.
int ListCustomPapersInFile(CUSTOMPAPER *out, int max);

// Names as the pages list them: 32 names of at most 63 characters.
class CStringList32 {
 public:
  CStringList32();
  ~CStringList32();
  WCHAR (*names())[64] { return m_names; }
  int count() const { return m_count; }
  void set_count(int count) { m_count = count; }
  bool Contains(LPCWSTR name) const;

 private:
  WCHAR (*m_names)[64];
  int m_count = 0;
};

// One subtree of the settings file. Every call reads the whole file and, when it changes it,
// writes it anew through a temporary file; 1 is success and 0 failure (the file left as it was).
class CSettingBase {
 public:
  virtual ~CSettingBase();
  virtual int Save(LPCWSTR name, const void *record, int size);
  virtual int Delete(LPCWSTR name);
  virtual int Load(LPCWSTR name, void *out, int size);
  virtual int SaveCurrent(LPCWSTR name);
  // Names in file order, at most |count|; with no buffers, the number of entries.
  virtual int Enum(WCHAR (*names)[64], int count);
  virtual int InitFile();
  virtual int GetCount();
  virtual int GetMaxCount();

 protected:
  explicit CSettingBase(LPCWSTR subtree) : m_subtree(subtree) {}
  // Stores |record| under |name| in |subtree|, replacing an entry of that name.
  int Store(LPCWSTR subtree, LPCWSTR name, const void *record, int size, bool onlyEntry);
  int Fetch(LPCWSTR subtree, LPCWSTR name, void *out, int size);
  LPCWSTR m_subtree;
};

// Favorites ("savesetting") and the last settings used ("cursetting") of a UI context.
class CSaveSetting : public CSettingBase {
 public:
  explicit CSaveSetting(UIContext *context) : CSettingBase(TEXT("savesetting")), m_context(context) {}
  // The context's DEVMODE under |name|; |record| is not used.
  int Save(LPCWSTR name, const void *record = nullptr, int size = 0) override;
  // Into the context: the stored DEVMODE checked as any DEVMODE from outside. The context is
  // unchanged when the entry is missing, has the wrong size or is refused.
  int Load(LPCWSTR name, void *out = nullptr, int size = 0) override;
  int SaveCurrent(LPCWSTR name) override;
  // The last settings used, into the context; |name| gets the entry's name when given.
  int LoadCurrent(WCHAR (*name)[64]);
  int InitFile() override;

 private:
  int Adopt(const BYTE *record);
  UIContext *m_context;
};

class CCusPaperSetting : public CSettingBase {
 public:
  CCusPaperSetting() : CSettingBase(TEXT("cuspapersetting")) {}
  int Save(LPCWSTR name, const void *record, int size = sizeof(CUSTOMPAPER)) override;
  int Load(LPCWSTR name, void *out, int size = sizeof(CUSTOMPAPER)) override;
};

class CWatermarkSetting : public CSettingBase {
 public:
  CWatermarkSetting() : CSettingBase(TEXT("watermarksetting")) {}
};

}  // namespace driverui

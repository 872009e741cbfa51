// Data_MapFile: a temporary file seen through a file mapping, one view at a time.
#pragma once

#include <cstdint>

#include "windows.h"

class Data_MapFile {
 public:
  Data_MapFile() = default;
  ~Data_MapFile() { Close(); }
  Data_MapFile(const Data_MapFile &) = delete;
  Data_MapFile &operator=(const Data_MapFile &) = delete;

  // A new empty file "Vas*.tmp" in the user's temporary folder (MAX_PATH characters); 0, or 2
  // when the folder or the name cannot be had.
  [[nodiscard]] static int MakeTempFileName(LPWSTR out);
  // Creates the file (a new temporary one for an empty |name|) and maps |size| bytes of it; 0, or
  // 1 on failure. The format's offsets are 32-bit: a store of 4 GiB or more is refused.
  [[nodiscard]] int MapFile_Create(uint64_t size, LPCWSTR name);
  // Maps a view covering [offset, offset + size): the view's base (for UnmapView), or null; |out|
  // receives the address of byte |offset|.
  [[nodiscard]] LPVOID GetDataHandle(DWORD offset, DWORD size, BYTE **out);
  void UnmapView(LPVOID base);
  // Closes the mapping and deletes the file.
  void Close();

  DWORD GetSize() const { return m_dwSize; }
  LPCWSTR GetFileName() const { return m_szFileName; }
  bool IsOpen() const { return m_hMapping != nullptr; }

 private:
  HANDLE m_hMapping = nullptr;
  WCHAR m_szFileName[MAX_PATH] = {};
  DWORD m_dwSize = 0;
};

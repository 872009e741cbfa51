// CImage: the data source's page and preview image, in movable global memory or in a mapped
// temporary store.
#pragma once

#include <cstdint>

#include "afx.h"
#include "mapfile.h"
#include "windows.h"

class CScanDialogFields;

// Bytes of one row without padding.
inline uint64_t ImageRowBytes(int width, int bitsPerPixel) {
  return (static_cast<uint64_t>(width > 0 ? width : 0) * static_cast<unsigned>(bitsPerPixel) + 7) / 8;
}

class CImage : public CObject {
  DECLARE_DYNAMIC(CImage)

 public:
  CImage();
  ~CImage() override;

  // Copies min(size, total - offset) bytes of the in-memory bits from the transfer offset.
  virtual int Read(BYTE *dest, DWORD size, DWORD *count);
  // The next line of the image resampled by |factor| (nearest pixel).
  virtual int ReadConverted(BYTE *dest, DWORD size, DWORD *count, int colourKind, float factor,
                            CScanDialogFields *dialog);
  virtual int Nop() { return 0; }
  // Starts a transfer: offset 0 and the total of the image (of the dialog's current image size,
  // never more than the image holds, when a dialog is given). Returns the total.
  virtual DWORD BeginRead(CScanDialogFields *dialog);
  // Draws |source| (clipped to the image) of the in-memory bits into |dest|; 0 when nothing was
  // drawn (a mapped image, an empty rectangle).
  virtual int Draw(HDC dc, const RECT &dest, const RECT &source, DWORD rop);
  // An in-memory image; 1 = success. Throws a text when the palette cannot be had.
  virtual int Create(int samplesPerPixel, int bitsPerSample, int width, int height, int xRes, int yRes);
  virtual BYTE *GetBits() { return m_pBits; }
  virtual BYTE *GetPalette() { return m_pPalette; }
  virtual WORD GetSamplesPerPixel() { return m_wSamplesPerPixel; }
  virtual WORD GetBitsPerSample() { return m_wBitsPerSample; }
  virtual int GetWidth() { return m_nWidth; }
  virtual int GetHeight() { return m_nHeight; }
  virtual void SetWidth(int width) { m_nWidth = width; }
  virtual void SetHeight(int height) { m_nHeight = height; }
  virtual int GetXResolution() { return m_nXRes; }
  virtual int GetYResolution() { return m_nYRes; }
  // A new in-memory copy; null for a mapped image or an unsupported depth.
  virtual CImage *Clone();
  virtual void Free();
  // 1 = the in-memory bits were allocated, 0 = out of memory.
  virtual int AllocBits();

  // A mapped image: the bits live in a new temporary store. 1 = success.
  int CreateMapped(int samplesPerPixel, int bitsPerSample, int width, int height, int xRes, int yRes);
  [[nodiscard]] LPVOID MapView(DWORD offset, DWORD size, BYTE **out);
  void UnmapView(LPVOID base);
  // Copies the next min(size, total - offset) bytes of the mapped store; 0, or -1 when no view.
  int ReadMapped(BYTE *dest, DWORD size, DWORD *count);

  int GetBitsPerPixel() const { return m_wSamplesPerPixel * m_wBitsPerSample; }
  uint64_t GetRowBytes() const { return ImageRowBytes(m_nWidth, GetBitsPerPixel()); }
  Data_MapFile *GetMappedStore() { return m_pMapFile; }
  // Takes |store| as the image's store; the old one (and its file) is deleted.
  void ReplaceMappedStore(Data_MapFile *store);
  // Releases the bits and the mapped store, keeping the image's fields.
  void ReleaseStorage();
  // Releases only the in-memory bits.
  void FreeBits();
  uint64_t GetBitsSize() const { return m_bitsSize; }
  DWORD GetTransferTotal() const { return m_dwTotal; }
  DWORD GetTransferOffset() const { return m_dwOffset; }
  const BITMAPINFOHEADER *GetDisplayHeader() const { return reinterpret_cast<const BITMAPINFOHEADER *>(m_displayHeader); }
  HGLOBAL GetDisplayData() const { return m_hDisplayData; }

 private:
  void SetFields(int samplesPerPixel, int bitsPerSample, int width, int height, int xRes, int yRes);
  void FreePalette();
  void FreeDisplayData();
  uint64_t BitsSize() const;

  BYTE *m_pRead = nullptr;
  BYTE *m_pLineBuffer = nullptr;
  DWORD m_dwLineBufferSize = 0;
  float m_fSrcLine = 0;
  float m_fOutLine = 0;
  HGLOBAL m_hBits = nullptr;
  BYTE *m_pBits = nullptr;
  uint64_t m_bitsSize = 0;
  BYTE *m_pPalette = nullptr;
  alignas(4) BYTE m_displayHeader[1064] = {};
  HGLOBAL m_hDisplayData = nullptr;
  WORD m_wSamplesPerPixel = 0;
  WORD m_wBitsPerSample = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nXRes = 0;
  int m_nYRes = 0;
  DWORD m_dwOffset = 0;
  DWORD m_dwTotal = 0;
  Data_MapFile *m_pMapFile = nullptr;
};

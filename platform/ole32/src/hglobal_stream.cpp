// IStream over a global memory block (CreateStreamOnHGlobal, GetHGlobalFromStream).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "winplat/com.h"
#include "heapapi.h"
#include "objbase.h"

namespace {

// The block and its logical size, shared by a stream and its clones.
struct Block {
  HGLOBAL handle = nullptr;
  ULONGLONG size = 0;  // the stream's size; the block may be larger
  bool deleteOnRelease = false;
  ~Block() {
    if (deleteOnRelease && handle) GlobalFree(handle);
  }
};

class HGlobalStream final : public winplat::ComObject<IStream> {
 public:
  explicit HGlobalStream(std::shared_ptr<Block> block) : m_block(std::move(block)) {}

  bool Serves(REFIID riid) const override { return IsEqualIID(riid, IID_ISequentialStream) || IsEqualIID(riid, IID_IStream); }

  STDMETHODIMP Read(void *pv, ULONG cb, ULONG *pcbRead) override {
    if (pcbRead) *pcbRead = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    ULONGLONG avail = m_pos < m_block->size ? m_block->size - m_pos : 0;
    ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(cb, avail));
    if (n) {
      const BYTE *data = static_cast<const BYTE *>(GlobalLock(m_block->handle));
      if (!data) return E_OUTOFMEMORY;
      std::memcpy(pv, data + m_pos, n);
      GlobalUnlock(m_block->handle);
      m_pos += n;
    }
    if (pcbRead) *pcbRead = n;
    return S_OK;  // a short read at the end is not an error
  }

  STDMETHODIMP Write(const void *pv, ULONG cb, ULONG *pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if (!cb) return S_OK;
    ULONGLONG end = m_pos + cb;
    if (end > m_block->size) {
      HRESULT hr = Resize(end, /*exact=*/false);
      if (FAILED(hr)) return hr;
    }
    BYTE *data = static_cast<BYTE *>(GlobalLock(m_block->handle));
    if (!data) return E_OUTOFMEMORY;
    std::memcpy(data + m_pos, pv, cb);
    GlobalUnlock(m_block->handle);
    m_pos = end;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER *newPos) override {
    LONGLONG base;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_pos); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(m_block->size); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    LONGLONG target;
    if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0) return STG_E_INVALIDFUNCTION;
    m_pos = static_cast<ULONGLONG>(target);  // past the end is allowed; a write there fills the gap
    if (newPos) newPos->QuadPart = m_pos;
    return S_OK;
  }

  STDMETHODIMP SetSize(ULARGE_INTEGER newSize) override { return Resize(newSize.QuadPart, /*exact=*/true); }

  STDMETHODIMP CopyTo(IStream *dest, ULARGE_INTEGER cb, ULARGE_INTEGER *pcbRead, ULARGE_INTEGER *pcbWritten) override {
    if (!dest) return STG_E_INVALIDPOINTER;
    ULONGLONG avail = m_pos < m_block->size ? m_block->size - m_pos : 0;
    ULONGLONG want = std::min<ULONGLONG>(cb.QuadPart, avail), done = 0;
    HRESULT hr = S_OK;
    BYTE chunk[16384];
    while (done < want) {
      ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(sizeof chunk, want - done)), got = 0, put = 0;
      hr = Read(chunk, n, &got);
      if (FAILED(hr) || !got) break;
      hr = dest->Write(chunk, got, &put);
      done += put;
      if (FAILED(hr) || put != got) break;
    }
    if (pcbRead) pcbRead->QuadPart = done;
    if (pcbWritten) pcbWritten->QuadPart = done;
    return hr;
  }

  STDMETHODIMP Commit(DWORD) override { return S_OK; }
  STDMETHODIMP Revert() override { return S_OK; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  STDMETHODIMP Stat(STATSTG *st, DWORD) override {
    if (!st) return STG_E_INVALIDPOINTER;
    std::memset(st, 0, sizeof *st);
    st->type = STGTY_STREAM;
    st->cbSize.QuadPart = m_block->size;
    st->grfMode = STGM_READWRITE;
    return S_OK;
  }

  STDMETHODIMP Clone(IStream **out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    auto *clone = new (std::nothrow) HGlobalStream(m_block);
    if (!clone) return E_OUTOFMEMORY;
    clone->m_pos = m_pos;
    *out = clone;
    return S_OK;
  }

  HGLOBAL Handle() const { return m_block->handle; }

 private:
  HRESULT Resize(ULONGLONG size, bool exact) {
    if (size > 0x7FFFFFFFull * 2) return STG_E_MEDIUMFULL;
    SIZE_T have = GlobalSize(m_block->handle);
    if (size > have || exact) {
      SIZE_T want = exact ? static_cast<SIZE_T>(size) : std::max<SIZE_T>(static_cast<SIZE_T>(size), have + have / 2);
      HGLOBAL grown = GlobalReAlloc(m_block->handle, want ? want : 1, GMEM_MOVEABLE);
      if (!grown && !exact && want > size) grown = GlobalReAlloc(m_block->handle, static_cast<SIZE_T>(size), GMEM_MOVEABLE);
      if (!grown) return STG_E_MEDIUMFULL;
      m_block->handle = grown;
    }
    if (size > m_block->size) {  // the new bytes read as zeros
      BYTE *data = static_cast<BYTE *>(GlobalLock(m_block->handle));
      if (!data) return E_OUTOFMEMORY;
      std::memset(data + m_block->size, 0, static_cast<size_t>(size - m_block->size));
      GlobalUnlock(m_block->handle);
    }
    m_block->size = size;
    return S_OK;
  }

  std::shared_ptr<Block> m_block;
  ULONGLONG m_pos = 0;
};

}  // namespace

HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM *ppstm) {
  if (!ppstm) return E_INVALIDARG;
  *ppstm = nullptr;
  auto block = std::make_shared<Block>();
  if (hGlobal) {
    block->handle = hGlobal;
    block->size = GlobalSize(hGlobal);
  } else {
    block->handle = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!block->handle) return E_OUTOFMEMORY;
  }
  block->deleteOnRelease = fDeleteOnRelease != FALSE;
  auto *stream = new (std::nothrow) HGlobalStream(std::move(block));
  if (!stream) return E_OUTOFMEMORY;
  *ppstm = stream;
  return S_OK;
}

HRESULT WINAPI GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL *phglobal) {
  if (!phglobal) return E_INVALIDARG;
  *phglobal = nullptr;
  auto *stream = dynamic_cast<HGlobalStream *>(pstm);
  if (!stream) return E_INVALIDARG;
  *phglobal = stream->Handle();
  return S_OK;
}

// The push-scan manager's page streams and the writers that turn them into TIFF, JPEG and PDF
// files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "objbase.h"
#include "windows.h"

enum ScanSaveType { SAVE_TYPE_TIFF = 0, SAVE_TYPE_JPEG = 1, SAVE_TYPE_PDF = 2 };

// The bitmap-file header of a page stream: file header, info header (negative height: rows
// top-down) and, for 1 and 8 bits, a gray palette. Returns the bytes written into |out| (at most
// 54 + 1024).
size_t MakeBmpHeader(BYTE *out, int pixelsPerLine, int lines, int bitsPerPixel, int resolution);

// Writes the page stream to |path| in the save type; 0 or -1. A file that could not be written
// whole is removed.
int SaveImageStream(IStream *stream, LPCWSTR path, int saveType);
int SaveStreamAsTiff(IStream *stream, LPCWSTR path);
int SaveStreamAsJpeg(IStream *stream, LPCWSTR path);

// The GDI+ encoder of a MIME type (exact match): its index, or -1.
int FindImageEncoder(LPCWSTR mime, CLSID *clsid);

// The single-file PDF writer: one page (colour and gray as JPEG, black-and-white as a 1-bit
// image). 0, or -1 when no page could be written (no file is left then).
int SaveStreamAsPdf(IStream *stream, LPCWSTR path);

// The multi-page PDF builder over JPEG files.
struct PdfDocument;
PdfDocument *PDF_CreateDocument(int width, int height);
// Adds the JPEG file as the next page; width and height are the JPEG's own, d its resolution.
// 0, or 1627 (1000 pages already, bad arguments).
int PDF_AddJpeg(LPCWSTR jpegPath, PdfDocument *doc, int width, int height, int resolution, DWORD fileLength);
int PDF_EndDocument(PdfDocument *doc, DWORD *totalLength);
// Writes the document and frees it in every case: 0, 1627 or the error of the file's creation.
int PDF_ToFile(PdfDocument *doc, LPCWSTR outputPath);
void PDF_FreeDocument(PdfDocument *doc);

// The size and component count of a JPEG file (its first frame header) and its length; false when
// the file cannot be read or is no baseline/progressive JPEG.
bool ReadJpegInfo(LPCWSTR path, int *width, int *height, int *components, DWORD *length);

// The pages of a multi-page PDF job: names of temporary JPEG files, in page order.
typedef std::vector<std::basic_string<WCHAR>> ScanFileList;

// Joins the JPEG pages into one PDF at |outputPath|, each page in its own size at |resolution|
// dots per inch, deletes them and leaves only the PDF in |pages|: 0. When no PDF can be made: -1,
// no PDF is left, and each page moves to the name |keepName| hands out (the save folder's next
// JPEG name) or, without one, stays where it is; |pages| then holds where the pages are.
int CreatePdfFromJpg(ScanFileList *pages, LPCWSTR outputPath, int resolution,
                     const std::function<bool(std::basic_string<WCHAR> *)> &keepName);

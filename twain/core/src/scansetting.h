// The 604-byte scan-setting record and its store in settings.dat / APPsettings.dat.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dshelpers.h"

#pragma pack(push, 1)
struct ScanSetting {
  int32_t connection;  // 0 USB, 1 found by the network search, 2 typed host
  char address[256];   // the found device (connection 1), ANSI
  char host[256];      // the typed host name or address (connection 2), ANSI
  int32_t source;      // 0 flatbed, 1 ADF, 2 ADF duplex
  int32_t colourMode;  // 0 black and white, 1 gray, 2 colour
  int32_t resolution;  // index into the resolution table, 0..6
  int32_t size;        // index into the source's paper list
  int32_t brightness[4];
  int32_t contrast[4];
  int32_t curve[4];
  int32_t gamma;  // times 10
  int32_t threshold;
  int32_t descreen;
  int32_t fading;
  int32_t rotation;  // 0 none, 1 270, 2 90, 3 180
  int32_t unit;      // 0 inch, 1 millimetre, 2 pixel
};
#pragma pack(pop)
static_assert(sizeof(ScanSetting) == 604);
static_assert(offsetof(ScanSetting, address) == 4 && offsetof(ScanSetting, host) == 260);
static_assert(offsetof(ScanSetting, source) == 516 && offsetof(ScanSetting, size) == 528);
static_assert(offsetof(ScanSetting, brightness) == 532 && offsetof(ScanSetting, contrast) == 548);
static_assert(offsetof(ScanSetting, curve) == 564 && offsetof(ScanSetting, gamma) == 580);
static_assert(offsetof(ScanSetting, descreen) == 588 && offsetof(ScanSetting, rotation) == 596);
static_assert(offsetof(ScanSetting, unit) == 600);

// The record the scan dialog's reset gives.
ScanSetting DefaultScanSetting();
// Terminates the strings and resets fields outside their tables to the default.
void ValidateScanSetting(ScanSetting *s);

constexpr int kSettingNameMax = 40;

void GetSettingsFilePath(LPWSTR out);
int InitSettingsFile();
int GetSavedSettingNames(WCHAR (*names)[128], int count);
int SaveNamedSetting(LPCWSTR name, const ScanSetting *record);
int LoadNamedSetting(LPCWSTR name, ScanSetting *record);
int DeleteNamedSetting(LPCWSTR name);
int SaveCurrentSetting(LPCWSTR name, const ScanSetting *record);
int LoadCurrentSetting(ScanSetting *record, LPWSTR name);

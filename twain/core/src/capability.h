// The data source's capability table and the negotiation of DAT_CAPABILITY.
#pragma once

#include "twain.h"

// The system's own capabilities: application mode (set by the scan application) and no
// driver image adjustments.
#define CAP_APPMODE 0x8123
#define CAP_NOADJUST 0x8124

struct CapRecord {
  TW_UINT16 CapId;
  TW_UINT16 ItemType;
  TW_UINT16 GetContainer;      // of the MSG_GET answer
  TW_UINT16 CurrentContainer;  // of the MSG_GETCURRENT and MSG_GETDEFAULT answers
  TW_UINT32 Operations;        // TWQC_ bits
  TW_UINT32 AllowedCount;
  void *Allowed;  // for a range: minimum, maximum, step
  TW_UINT32 DefaultCount;
  void *Default;
  TW_UINT32 CurrentCount;
  void *Current;
};

constexpr int kCapCount = 42;
extern CapRecord g_CapTable[kCapCount];
extern int g_nCapTableSize;  // 0 while the source is closed

void InitCapabilities();
void FreeCapabilities();
CapRecord *FindCap(TW_UINT16 id);
TW_UINT32 GetItemSize(TW_UINT16 type);

// Answers one DAT_CAPABILITY message on |cap| for the application |app| (its protocol decides
// the codes of old applications); |conditionCode| gets the code to store.
TW_UINT16 HandleCapability(TW_UINT16 msg, pTW_CAPABILITY cap, const TW_IDENTITY *app, TW_UINT16 *conditionCode);

TW_FIX32 FloatToFix32(float value);
float Fix32ToFloat(TW_FIX32 value);

// The current frame (top, left, right, bottom, in inches) and units, for the scan dialog.
void GetCurrentFrame(float out[4]);
void SetCurrentFrame(const float frame[4]);

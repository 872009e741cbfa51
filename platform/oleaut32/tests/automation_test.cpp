// BSTRs and VARIANTs.
#include <gtest/gtest.h>

#include <cstring>

#include "oleauto.h"
#include "propidl.h"
#include "windows.h"
#include "wintest/test_root.h"

namespace {

TEST(AutomationTest, BstrLengths) {
  wintest::TestRoot root;
  BSTR s = SysAllocString(u"Scan");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(4u, SysStringLen(s));
  EXPECT_EQ(8u, SysStringByteLen(s));
  EXPECT_EQ(8u, reinterpret_cast<const uint32_t *>(s)[-1]);  // the byte length just before the text
  EXPECT_EQ(0, s[4]);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(s) % 8);
  SysFreeString(s);

  // Embedded NULs count; a NULL source leaves the characters zeroed.
  const WCHAR withNul[] = {u'a', 0, u'b'};
  s = SysAllocStringLen(withNul, 3);
  EXPECT_EQ(3u, SysStringLen(s));
  EXPECT_EQ(0, std::memcmp(s, withNul, sizeof withNul));
  SysFreeString(s);
  s = SysAllocStringLen(nullptr, 5);
  EXPECT_EQ(5u, SysStringLen(s));
  EXPECT_EQ(0, s[0]);
  SysFreeString(s);
  s = SysAllocStringByteLen("abc", 3);  // an odd byte length
  EXPECT_EQ(3u, SysStringByteLen(s));
  EXPECT_EQ(1u, SysStringLen(s));
  SysFreeString(s);

  s = SysAllocString(u"");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(0u, SysStringLen(s));
  SysFreeString(s);
  EXPECT_EQ(nullptr, SysAllocString(nullptr));
  EXPECT_EQ(0u, SysStringLen(nullptr));
  SysFreeString(nullptr);
  EXPECT_EQ(nullptr, SysAllocStringLen(u"x", 0x7FFFFFFF));  // too long for the length prefix
}

TEST(AutomationTest, VariantAndPropVariantClearFreeStrings) {
  wintest::TestRoot root;
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(VT_EMPTY, v.vt);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"device");
  EXPECT_EQ(S_OK, VariantClear(&v));
  EXPECT_EQ(VT_EMPTY, v.vt);
  v.vt = VT_BYREF | VT_BSTR;  // not owned
  v.byref = &v;
  EXPECT_EQ(S_OK, VariantClear(&v));
  v.vt = 0x0FFF;
  EXPECT_EQ(DISP_E_BADVARTYPE, VariantClear(&v));

  PROPVARIANT pv;
  PropVariantInit(&pv);
  pv.vt = VT_BSTR;
  pv.bstrVal = SysAllocString(u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000");
  EXPECT_EQ(S_OK, PropVariantClear(&pv));
  EXPECT_EQ(VT_EMPTY, pv.vt);
}

}  // namespace

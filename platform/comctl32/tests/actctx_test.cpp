// Activation contexts: made from a module with a manifest, activated and deactivated in order.
#include <gtest/gtest.h>

#include "commctrl.h"
#include "wintest/test_root.h"

namespace {

TEST(ActCtxTest, ModuleWithManifestActivatesInOrder) {
  wintest::TestRoot root;
  ACTCTXW ctx = {sizeof(ctx)};
  ctx.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
  ctx.hModule = GetModuleHandleW(nullptr);
  ctx.lpResourceName = MAKEINTRESOURCEW(2);
  HANDLE h = CreateActCtxW(&ctx);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);

  ULONG_PTR outer = 0, inner = 0;
  ASSERT_TRUE(ActivateActCtx(h, &outer));
  ASSERT_TRUE(ActivateActCtx(h, &inner));
  HANDLE current = nullptr;
  EXPECT_TRUE(GetCurrentActCtx(&current));
  EXPECT_EQ(h, current);
  ReleaseActCtx(current);
  static const struct {
    const char *name;
    DWORD flags;
    ULONG_PTR cookie;
    BOOL ok;
    DWORD error;
  } cases[] = {
      {"the outer one first is early", 0, outer, FALSE, ERROR_SXS_EARLY_DEACTIVATION},
      {"an unknown cookie", 0, 0x7777, FALSE, ERROR_SXS_INVALID_DEACTIVATION},
      {"the inner one", 0, inner, TRUE, 0xdeadbeef},
      {"then the outer", 0, outer, TRUE, 0xdeadbeef},
      {"twice", 0, outer, FALSE, ERROR_SXS_INVALID_DEACTIVATION},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.ok, DeactivateActCtx(c.flags, c.cookie));
    EXPECT_EQ(c.error, GetLastError());
  }
  // Forcing an early deactivation pops what was activated after it.
  ASSERT_TRUE(ActivateActCtx(h, &outer));
  ASSERT_TRUE(ActivateActCtx(h, &inner));
  EXPECT_TRUE(DeactivateActCtx(DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION, outer));
  EXPECT_TRUE(GetCurrentActCtx(&current));
  EXPECT_EQ(nullptr, current);
  ReleaseActCtx(h);
}

TEST(ActCtxTest, MissingManifestsFail) {
  wintest::TestRoot root;
  static const struct {
    const char *name;
    DWORD flags;
    LPCWSTR source;
    LPCWSTR resource;
    DWORD error;
  } cases[] = {
      {"no source at all", 0, nullptr, nullptr, ERROR_INVALID_PARAMETER},
      {"a manifest file that is not there", 0, u"C:\\app\\missing.manifest", nullptr, ERROR_FILE_NOT_FOUND},
      {"a resource id the module lacks", ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID, nullptr,
       MAKEINTRESOURCEW(7), ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ACTCTXW ctx = {sizeof(ctx)};
    ctx.dwFlags = c.flags;
    ctx.lpSource = c.source;
    ctx.lpResourceName = c.resource;
    ctx.hModule = GetModuleHandleW(nullptr);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateActCtxW(&ctx));
    EXPECT_EQ(c.error, GetLastError());
  }
  SetLastError(0xdeadbeef);
  ULONG_PTR cookie;
  EXPECT_FALSE(ActivateActCtx(reinterpret_cast<HANDLE>(0x1234), &cookie));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

}  // namespace

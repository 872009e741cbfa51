// Volumes: GetDiskFreeSpace(Ex)W and GetDriveTypeW.
#include "file_private.h"
#include "machine_settings.h"

using namespace winplat;
using namespace winplat::files;

namespace {

constexpr DWORD kBytesPerSector = 512;
constexpr DWORD kSectorsPerCluster = 8;

struct Space {
  uint64_t available, total, free;
};

// The volume of |directory| (nullptr: the current drive), overridden by the root's settings.
DWORD VolumeOf(LPCWSTR directory, Space *space) {
  ResolvedPath path;
  wstring current = CurrentDirectory().substr(0, 3);
  DWORD e = Resolve(directory ? directory : current.c_str(), &path);
  if (e == ERROR_INVALID_NAME && path.exists) return ERROR_DIRECTORY;
  if (e) return e;
  if (!path.exists) return ERROR_PATH_NOT_FOUND;
  if (!path.st.isDirectory) return ERROR_DIRECTORY;
  if (int err = host::VolumeSpace(path.host, &space->available, &space->total, &space->free))
    return ErrorFromErrno(err);
  if (auto freeBytes = RootSettingNumber("DiskFreeBytes")) space->available = space->free = *freeBytes;
  if (auto totalBytes = RootSettingNumber("DiskTotalBytes")) space->total = *totalBytes;
  if (space->total < space->free) space->total = space->free;
  return ERROR_SUCCESS;
}

DWORD Clusters(uint64_t bytes) {
  uint64_t clusters = bytes / (kBytesPerSector * kSectorsPerCluster);
  return clusters > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(clusters);
}

}  // namespace

BOOL WINAPI GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  Space space;
  if (DWORD e = VolumeOf(lpDirectoryName, &space)) return Fail(e);
  if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = space.available;
  if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = space.total;
  if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = space.free;
  return TRUE;
}

// Sectors of 512 bytes, clusters of 8 sectors; cluster counts stop at 0xFFFFFFFF.
BOOL WINAPI GetDiskFreeSpaceW(LPCWSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                              LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
  Space space;
  if (DWORD e = VolumeOf(lpRootPathName, &space)) return Fail(e);
  if (lpSectorsPerCluster) *lpSectorsPerCluster = kSectorsPerCluster;
  if (lpBytesPerSector) *lpBytesPerSector = kBytesPerSector;
  if (lpNumberOfFreeClusters) *lpNumberOfFreeClusters = Clusters(space.available);
  if (lpTotalNumberOfClusters) *lpTotalNumberOfClusters = Clusters(space.total);
  return TRUE;
}

UINT WINAPI GetDriveTypeW(LPCWSTR lpRootPathName) {
  wstring root = lpRootPathName ? wstring(lpRootPathName) : CurrentDirectory().substr(0, 3);
  bool isRoot = root.size() >= 2 && root.size() <= 3 && root[1] == u':' && (root.size() == 2 || root[2] == u'\\' || root[2] == u'/');
  if (!isRoot) return DRIVE_NO_ROOT_DIR;
  if (root.size() == 2) root += u'\\';
  ResolvedPath path;
  if (Resolve(root.c_str(), &path) != ERROR_SUCCESS || !path.exists) return DRIVE_NO_ROOT_DIR;
  return DRIVE_FIXED;
}

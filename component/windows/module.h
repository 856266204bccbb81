// Process-wide state of TolviPinyin.dll: its own module handle and the
// counts that DllCanUnloadNow reads. Nothing else is shared between
// instances; each Pinyin object owns its dictionary table.
//
// Threads: the counts are changed with interlocked operations, so objects
// may live on different apartments' threads.

#ifndef TOLVI_COMPONENT_WINDOWS_MODULE_H_
#define TOLVI_COMPONENT_WINDOWS_MODULE_H_

#include <windows.h>

#include <filesystem>
#include <string>

namespace tolvi::com {

// The DLL's own module handle, set by DllMain.
HMODULE ModuleHandle();

// Full path of the DLL's own file, from the module handle. Throws
// std::bad_alloc; returns an empty path when Windows cannot tell it.
std::filesystem::path ModulePath();

// Every live COM object of this DLL (instances and class factories) counts;
// so do IClassFactory::LockServer locks. The DLL may be unloaded when both
// are zero.
void ObjectCreated();
void ObjectDestroyed();
void LockServer(bool lock);
bool CanUnload();

}  // namespace tolvi::com

#endif  // TOLVI_COMPONENT_WINDOWS_MODULE_H_

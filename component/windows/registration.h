// Registration of TolviPinyin.Pinyin: the CLSID, the two ProgIDs and the
// type library with its interface keys, for the whole machine
// (HKLM\Software\Classes, as DllRegisterServer does it) or for the current
// user alone (HKCU\Software\Classes, through DllInstall with "user").
//
// The 64-bit and the 32-bit DLL may be registered at once. Their CLSID keys
// lie in different registry views, but the ProgIDs and the type library key
// are shared by both views (and under Wine the interface keys as well), so
// unregistering one DLL removes those shared keys only when no registration
// of the class is left in either view of the same hive. The rollback after
// a failed registration follows the same rule.
//
// Threads: call from one thread at a time (regsvr32 does).

#ifndef TOLVI_COMPONENT_WINDOWS_REGISTRATION_H_
#define TOLVI_COMPONENT_WINDOWS_REGISTRATION_H_

#include <windows.h>

namespace tolvi::com {

enum class Scope {
  kMachine,  // HKEY_LOCAL_MACHINE\Software\Classes: administrators only
  kUser,     // HKEY_CURRENT_USER\Software\Classes: no rights needed
};

// Writes every key of this DLL's registration in `scope`; on failure it
// takes back what it wrote (keeping whatever the other DLL needs) and
// returns the failure. Throws std::bad_alloc.
HRESULT Register(Scope scope);

// Removes this DLL's registration from `scope`: its own CLSID key and type
// library entry always; the ProgIDs, the interface keys and the type
// library key only when no other registration of the class remains in
// either registry view of that scope. Keys that are not there are no
// error. Throws std::bad_alloc.
HRESULT Unregister(Scope scope);

}  // namespace tolvi::com

#endif  // TOLVI_COMPONENT_WINDOWS_REGISTRATION_H_

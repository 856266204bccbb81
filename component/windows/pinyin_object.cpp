#include "component/windows/pinyin_object.h"

#include <oleauto.h>

#include <climits>
#include <cmath>
#include <new>
#include <optional>
#include <string>

#include "component/windows/com_errors.h"
#include "component/windows/module.h"

namespace tolvi::com {

namespace {

// A VARIANT that clears itself.
class VariantHolder {
 public:
  VariantHolder() { VariantInit(&value_); }
  ~VariantHolder() { VariantClear(&value_); }
  VariantHolder(const VariantHolder&) = delete;
  VariantHolder& operator=(const VariantHolder&) = delete;

  VARIANT* get() { return &value_; }
  // Hands the value over to `target` (whose old content is not freed).
  void MoveTo(VARIANT* target) {
    *target = value_;
    VariantInit(&value_);
  }

 private:
  VARIANT value_;
};

// A new BSTR holding `text`, or null when memory (or the BSTR length limit)
// does not allow it.
BSTR NewBstr(const std::u16string& text) {
  if (text.size() > UINT_MAX / 4) return nullptr;
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                           static_cast<UINT>(text.size()));
}

// The type information of _Pinyin from the type library that `module`
// carries as its resource TYPELIB 1.
HRESULT LoadTypeInfo(const std::filesystem::path& module, ITypeInfo** info) {
  ITypeLib* library = nullptr;
  HRESULT hr = LoadTypeLibEx(module.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  hr = library->GetTypeInfoOfGuid(IID__Pinyin, info);
  library->Release();
  return hr;
}

// Puts the arguments of a call with `count` parameters into parameter
// order: slots[k] becomes the rgvarg entry of parameter k. IDispatch passes
// positional arguments right to left, after the named ones, whose
// dispatch ids are their parameter indexes (as GetIDsOfNames gives them).
HRESULT ArrangeArguments(const DISPPARAMS& params, UINT count, VARIANT** slots,
                         UINT* arg_error) {
  if (params.cArgs != count) return DISP_E_BADPARAMCOUNT;
  for (UINT k = 0; k < count; ++k) slots[k] = nullptr;
  const UINT positional = params.cArgs - params.cNamedArgs;
  for (UINT k = 0; k < positional; ++k) slots[k] = &params.rgvarg[params.cArgs - 1 - k];
  for (UINT i = 0; i < params.cNamedArgs; ++i) {
    const DISPID id = params.rgdispidNamedArgs[i];
    if (id < 0 || static_cast<UINT>(id) >= count || slots[id] != nullptr) {
      if (arg_error != nullptr) *arg_error = i;
      return DISP_E_PARAMNOTFOUND;
    }
    slots[id] = &params.rgvarg[i];
  }
  return S_OK;
}

// Whether `value` is a floating-point number (or date, which is one) that
// is NaN or infinite. The coercion rules give no sound result for those:
// NaN becomes 32767 as a short in one bitness and is dropped in the other,
// and as text it becomes a word that is no pinyin input.
bool IsNotFinite(const VARIANT& value) {
  switch (V_VT(&value)) {
    case VT_R4: return !std::isfinite(V_R4(&value));
    case VT_R8: return !std::isfinite(V_R8(&value));
    case VT_DATE: return !std::isfinite(V_DATE(&value));
    case VT_BYREF | VT_R4: return !std::isfinite(*V_R4REF(&value));
    case VT_BYREF | VT_R8: return !std::isfinite(*V_R8REF(&value));
    case VT_BYREF | VT_DATE: return !std::isfinite(*V_DATEREF(&value));
    default: return false;
  }
}

// Reads one argument as `type` by the automation coercion rules
// (VariantChangeTypeEx), looking through the VT_BYREF|VT_VARIANT that script
// hosts pass for a variable. Out-of-range numbers give DISP_E_OVERFLOW, values
// that do not convert DISP_E_TYPEMISMATCH, an omitted argument
// DISP_E_PARAMNOTOPTIONAL and a null reference E_POINTER. NaN and the
// infinities are refused: DISP_E_OVERFLOW for a number, DISP_E_TYPEMISMATCH
// for text.
HRESULT ReadArgument(VARIANT* arg, VARTYPE type, LCID locale, VARIANT* value) {
  VARIANT* source = arg;
  if (V_VT(source) == (VT_BYREF | VT_VARIANT)) {
    if (V_VARIANTREF(source) == nullptr) return E_POINTER;
    source = V_VARIANTREF(source);
    if (V_VT(source) == (VT_BYREF | VT_VARIANT)) return DISP_E_TYPEMISMATCH;
  }
  if ((V_VT(source) & VT_BYREF) != 0 && V_BYREF(source) == nullptr) return E_POINTER;
  if ((V_VT(source) == VT_ERROR && V_ERROR(source) == DISP_E_PARAMNOTFOUND) ||
      (V_VT(source) == (VT_BYREF | VT_ERROR) && *V_ERRORREF(source) == DISP_E_PARAMNOTFOUND)) {
    return DISP_E_PARAMNOTOPTIONAL;
  }
  if (IsNotFinite(*source)) return type == VT_BSTR ? DISP_E_TYPEMISMATCH : DISP_E_OVERFLOW;
  return VariantChangeTypeEx(value, source, locale, 0, type);
}

// Stores `text` in the caller's variable behind the Text argument `arg` and
// takes it over. Returns false, leaving `text` to the caller, when the
// argument came by value or as a reference to a type other than a string
// or a variant: there is no variable to write into then.
bool WriteBack(VARIANT* arg, BSTR text) {
  VARIANT* target = arg;
  if (V_VT(target) == (VT_BYREF | VT_VARIANT)) {
    target = V_VARIANTREF(target);
    if ((V_VT(target) & VT_BYREF) == 0) {
      VariantClear(target);
      V_VT(target) = VT_BSTR;
      V_BSTR(target) = text;
      return true;
    }
  }
  if (V_VT(target) == (VT_BYREF | VT_BSTR)) {
    SysFreeString(*V_BSTRREF(target));
    *V_BSTRREF(target) = text;
    return true;
  }
  return false;
}

// A failed member call as Invoke reports it: DISP_E_EXCEPTION with the
// error info in `exception`, or the plain HRESULT when the caller passed no
// EXCEPINFO.
HRESULT DeliverFailure(HRESULT hr, EXCEPINFO* exception) {
  if (exception == nullptr) return hr;
  ZeroMemory(exception, sizeof *exception);
  exception->scode = hr;
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
    info->GetSource(&exception->bstrSource);
    info->GetDescription(&exception->bstrDescription);
    info->GetHelpFile(&exception->bstrHelpFile);
    info->GetHelpContext(&exception->dwHelpContext);
    info->Release();
  }
  return DISP_E_EXCEPTION;
}

}  // namespace

HRESULT PinyinObject::Create(REFIID riid, void** object) noexcept {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  ITypeInfo* type_info = nullptr;
  PinyinObject* instance = nullptr;
  try {
    const std::filesystem::path module = ModulePath();
    if (module.empty()) return ReportError(E_FAIL, L"Cannot learn the path of TolviPinyin.dll");
    const HRESULT hr = LoadTypeInfo(module, &type_info);
    if (FAILED(hr)) {
      return ReportError(hr, L"Cannot load the type library embedded in " + module.wstring());
    }
    // The dictionary lies beside the DLL: <folder>\Char.lib and so on.
    instance = new PinyinObject(module.parent_path(), type_info);
  } catch (...) {
    if (type_info != nullptr) type_info->Release();
    return ReportException(L"Cannot load the dictionary");
  }
  const HRESULT hr = instance->QueryInterface(riid, object);
  instance->Release();
  return hr;
}

PinyinObject::PinyinObject(const std::filesystem::path& folder, ITypeInfo* type_info)
    : pinyin_(folder), type_info_(type_info) {
  ObjectCreated();
}

PinyinObject::~PinyinObject() {
  type_info_->Release();
  ObjectDestroyed();
}

HRESULT PinyinObject::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
      IsEqualIID(riid, IID__Pinyin)) {
    *object = static_cast<_Pinyin*>(this);
  } else if (IsEqualIID(riid, IID_ISupportErrorInfo)) {
    *object = static_cast<ISupportErrorInfo*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG PinyinObject::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG PinyinObject::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT PinyinObject::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT PinyinObject::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  type_info_->AddRef();
  *info = type_info_;
  return S_OK;
}

HRESULT PinyinObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                    DISPID* ids) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (count > 0 && (names == nullptr || ids == nullptr)) return E_POINTER;
  return DispGetIDsOfNames(type_info_, names, count, ids);
}

// Late binding. The type library's own ITypeInfo::Invoke would insist on the
// declared parameter types (BSTR*, unsigned char*, short*) and answer a
// script's VT_BYREF|VT_VARIANT with "Type mismatch", so the arguments are
// decoded here instead: by reference or by value, coerced by the automation
// rules, and Text written back through the caller's reference.
HRESULT PinyinObject::Invoke(DISPID member, REFIID riid, LCID locale, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                             UINT* arg_error) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (params == nullptr) return E_POINTER;
  if ((params->cArgs > 0 && params->rgvarg == nullptr) || params->cNamedArgs > params->cArgs ||
      (params->cNamedArgs > 0 && params->rgdispidNamedArgs == nullptr)) {
    return E_INVALIDARG;
  }
  try {
    switch (member) {
      case kDispidChangeText:
        return InvokeChangeText(flags, *params, locale, result, exception, arg_error);
      case kDispidCharNum: return InvokeCharNum(flags, *params, locale, result, arg_error);
      default: return DISP_E_MEMBERNOTFOUND;
    }
  } catch (...) {
    return DeliverFailure(ReportException(L"Invoke"), exception);
  }
}

HRESULT PinyinObject::InvokeChangeText(WORD flags, DISPPARAMS& params, LCID locale,
                                       VARIANT* result, EXCEPINFO* exception, UINT* arg_error) {
  if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
  constexpr UINT kParams = 3;  // Text, Flag0, flag1
  VARIANT* slots[kParams];
  HRESULT hr = ArrangeArguments(params, kParams, slots, arg_error);
  if (FAILED(hr)) return hr;

  VariantHolder values[kParams];
  constexpr VARTYPE kTypes[kParams] = {VT_BSTR, VT_UI1, VT_UI1};
  for (UINT k = 0; k < kParams; ++k) {
    hr = ReadArgument(slots[k], kTypes[k], locale, values[k].get());
    if (FAILED(hr)) {
      if (arg_error != nullptr) *arg_error = static_cast<UINT>(slots[k] - params.rgvarg);
      return hr;
    }
  }

  VariantHolder converted;
  BSTR text = V_BSTR(values[0].get());
  hr = ChangeText(&text, &V_UI1(values[1].get()), &V_UI1(values[2].get()), converted.get());
  V_BSTR(values[0].get()) = text;  // ChangeText may have replaced (and freed) it
  if (FAILED(hr)) return DeliverFailure(hr, exception);

  // A converter ran: the caller's variable gets Text as an early-bound
  // caller would see it. For Empty, Text is untouched.
  if (V_VT(converted.get()) == VT_BSTR && WriteBack(slots[0], text)) {
    V_VT(values[0].get()) = VT_EMPTY;
  }
  if (result != nullptr) converted.MoveTo(result);
  return S_OK;
}

HRESULT PinyinObject::InvokeCharNum(WORD flags, DISPPARAMS& params, LCID locale,
                                    VARIANT* result, UINT* arg_error) {
  if ((flags & DISPATCH_PROPERTYPUT) != 0) {
    if (params.cArgs != 1) return DISP_E_BADPARAMCOUNT;
    if (params.cNamedArgs == 1 && params.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
      if (arg_error != nullptr) *arg_error = 0;
      return DISP_E_PARAMNOTFOUND;
    }
    VariantHolder count;
    const HRESULT hr = ReadArgument(&params.rgvarg[0], VT_I2, locale, count.get());
    if (FAILED(hr)) {
      if (arg_error != nullptr) *arg_error = 0;
      return hr;
    }
    return put_CharNum(&V_I2(count.get()));
  }
  if ((flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) != 0) {
    if (params.cArgs != 0) return DISP_E_BADPARAMCOUNT;
    short value = 0;
    const HRESULT hr = get_CharNum(&value);
    if (SUCCEEDED(hr) && result != nullptr) {
      V_VT(result) = VT_I2;
      V_I2(result) = value;
    }
    return hr;
  }
  return DISP_E_MEMBERNOTFOUND;  // DISPATCH_PROPERTYPUTREF: CharNum holds no object
}

HRESULT PinyinObject::ChangeText(BSTR* Text, unsigned char* Flag0, unsigned char* flag1,
                                 VARIANT* Result) {
  if (Result != nullptr) VariantInit(Result);
  if (Text == nullptr || Flag0 == nullptr || flag1 == nullptr || Result == nullptr) {
    return ReportError(E_POINTER, L"ChangeText: a parameter is a null pointer");
  }
  try {
    // A null BSTR is the empty string, as automation has it.
    std::u16string text;
    if (*Text != nullptr) {
      text.assign(reinterpret_cast<const char16_t*>(*Text), SysStringLen(*Text));
    }
    const std::optional<std::u16string> converted = pinyin_.ChangeText(text, *Flag0, *flag1);
    if (!converted) return S_OK;  // a pair that names no layout: Empty, Text untouched

    BSTR result_text = NewBstr(*converted);
    if (result_text == nullptr) return ReportError(E_OUTOFMEMORY, L"Out of memory");
    BSTR new_text = NewBstr(text);
    if (new_text == nullptr) {
      SysFreeString(result_text);
      return ReportError(E_OUTOFMEMORY, L"Out of memory");
    }
    SysFreeString(*Text);
    *Text = new_text;
    V_VT(Result) = VT_BSTR;
    V_BSTR(Result) = result_text;
    return S_OK;
  } catch (...) {
    // Nothing was written: Text keeps the caller's text.
    return ReportException(L"ChangeText");
  }
}

HRESULT PinyinObject::get_CharNum(short* Value) {
  if (Value == nullptr) return ReportError(E_POINTER, L"CharNum: the parameter is a null pointer");
  *Value = pinyin_.CharNum();
  return S_OK;
}

HRESULT PinyinObject::put_CharNum(short* Count) {
  if (Count == nullptr) return ReportError(E_POINTER, L"CharNum: the parameter is a null pointer");
  pinyin_.CharNum(*Count);
  return S_OK;
}

HRESULT PinyinObject::InterfaceSupportsErrorInfo(REFIID riid) {
  return IsEqualIID(riid, IID__Pinyin) || IsEqualIID(riid, IID_IDispatch) ? S_OK : S_FALSE;
}

}  // namespace tolvi::com

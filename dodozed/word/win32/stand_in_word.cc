// A stand-in "Word.Application" for the Wine test: an in-process COM server of ours whose
// objects take the automation calls the Word export makes (late bound, through
// IDispatch::GetIDsOfNames and Invoke) and write each as one line into the file named by the
// environment variable TALVO_WORD_TRACE, in the words of `dodozed-cli word --trace`. A call
// whose arguments are not what Word expects is written as "BAD ..." and answered with an error.
// The test registers it for the program identifier in its own Wine prefix only.
#include <ole2.h>
#include <oleauto.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// {6F1C2A47-3B8E-4D2A-9C41-7A0E5B9D2C13}
const CLSID kStandInClsid = {0x6f1c2a47, 0x3b8e, 0x4d2a, {0x9c, 0x41, 0x7a, 0x0e, 0x5b, 0x9d, 0x2c, 0x13}};

// Live Object instances and LockServer locks, read only by DllCanUnloadNow.
LONG g_objects = 0;
LONG g_locks = 0;

// The environment is read on every line. An unset variable gives n = 0, and a value too long for
// the buffer gives its required size, so both are dropped silently.
void Trace(const std::string& line) {
  char path[MAX_PATH * 2];
  DWORD n = GetEnvironmentVariableA("TALVO_WORD_TRACE", path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  // Opened for append and closed after each line, so every line is on disk at once and the reader
  // may open the file while the trace is being written.
  HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  std::string data = line + "\n";
  DWORD put = 0;
  WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr);
  CloseHandle(h);
}

std::string Narrow(BSTR w) {
  if (!w) return std::string();
  int len = static_cast<int>(SysStringLen(w));
  if (len == 0) return std::string();
  // The length comes from SysStringLen, so the whole BSTR is converted without relying on a
  // terminator, and no terminator is added to the result.
  int n = WideCharToMultiByte(CP_ACP, 0, w, len, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w, len, &s[0], n, nullptr, nullptr);
  return s;
}

// A variant passed by reference stands for the variant it points to.
const VARIANT* Value(const VARIANT* v) {
  // Lets Invoke check a by-reference VT_I4, as ComRange sends for Collapse, the same way as a
  // plain one.
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) return v->pvarVal;
  return v;
}

// This is how Call marks an argument left out.
bool IsMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

enum class Kind { kApplication, kDocuments, kDocument, kRange, kFont, kHyperlinks, kBookmarks, kInlineShapes };

struct Member {
  Kind kind;
  const wchar_t* name;
  DISPID id;
};

// Ids are unique only within one kind. "Add" is 1 for Documents, Hyperlinks and Bookmarks alike,
// so Invoke reads an id together with kind_.
const Member kMembers[] = {
    {Kind::kApplication, L"Visible", 1},
    {Kind::kApplication, L"ScreenUpdating", 2},
    {Kind::kApplication, L"Documents", 3},
    {Kind::kApplication, L"Quit", 4},
    {Kind::kDocuments, L"Add", 1},
    {Kind::kDocuments, L"Open", 2},
    {Kind::kDocument, L"Range", 1},
    {Kind::kRange, L"Collapse", 1},
    {Kind::kRange, L"InsertBreak", 2},
    {Kind::kRange, L"InsertParagraphAfter", 3},
    {Kind::kRange, L"Text", 4},
    {Kind::kRange, L"Font", 5},
    {Kind::kRange, L"Hyperlinks", 6},
    {Kind::kRange, L"Bookmarks", 7},
    {Kind::kRange, L"InlineShapes", 8},
    {Kind::kFont, L"Size", 1},
    {Kind::kFont, L"Bold", 2},
    {Kind::kFont, L"Italic", 3},
    {Kind::kHyperlinks, L"Add", 1},
    {Kind::kBookmarks, L"Add", 1},
    {Kind::kInlineShapes, L"AddPicture", 1},
};

class Object : public IDispatch {
 public:
  // refs_ starts at 0, so whoever creates an Object adds the first reference.
  explicit Object(Kind kind) : kind_(kind) { InterlockedIncrement(&g_objects); }
  virtual ~Object() { InterlockedDecrement(&g_objects); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) {
      // Only the application's final release is traced, recording that the client let go of it.
      if (kind_ == Kind::kApplication) Trace("Release");
      delete this;
    }
    return static_cast<ULONG>(n);
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

  // Names are matched without regard to case. More than one name means named arguments are wanted,
  // and they are refused.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (count != 1) {
      Trace("BAD named arguments");
      return DISP_E_UNKNOWNNAME;
    }
    for (const Member& m : kMembers) {
      if (m.kind == kind_ && lstrcmpiW(m.name, names[0]) == 0) {
        ids[0] = m.id;
        return S_OK;
      }
    }
    // The buffer is zeroed and one byte is kept free, so a name longer than 127 bytes is cut off
    // but stays terminated.
    char name[128] = {};
    WideCharToMultiByte(CP_ACP, 0, names[0], -1, name, sizeof name - 1, nullptr, nullptr);
    Trace(std::string("BAD unknown member ") + name);
    return DISP_E_UNKNOWNNAME;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    if (!params) return E_INVALIDARG;
    // Arguments in their order (the dispatch arguments come reversed).
    std::vector<const VARIANT*> args;
    // Counts down from cArgs, so args[0] is the first argument in call order.
    for (UINT i = params->cArgs; i-- > 0;) args.push_back(Value(&params->rgvarg[i]));
    bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    // The check mirrors what Call sends for a put. rgdispidNamedArgs is read only when exactly one
    // named argument is present.
    if (put && (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
      return Bad("put without its named argument");
    if (!put && params->cNamedArgs != 0) return Bad("named arguments");
    bool method = (flags & DISPATCH_METHOD) != 0;
    bool get = (flags & DISPATCH_PROPERTYGET) != 0;

    switch (kind_) {
      case Kind::kApplication:
        if (id == 1 && put) return PutBool("Visible=", args);
        if (id == 2 && put) return PutBool("ScreenUpdating=", args);
        if (id == 3 && get && args.empty()) return Answer(Kind::kDocuments, result);
        if (id == 4 && method && args.empty()) return Done("Quit");
        break;
      case Kind::kDocuments:
        if (id == 1 && method && args.empty()) return Done("Documents.Add", Kind::kDocument, result);
        if (id == 2 && method && args.size() == 1 && args[0]->vt == VT_BSTR)
          return Done("Documents.Open " + Narrow(args[0]->bstrVal), Kind::kDocument, result);
        break;
      case Kind::kDocument:
        // Call sends method and get together, so either flag is enough here.
        if (id == 1 && (method || get) && args.empty()) return Done("Range", Kind::kRange, result);
        break;
      case Kind::kRange:
        if ((id == 1 || id == 2) && method && args.size() == 1 && args[0]->vt == VT_I4)
          return Done(std::string(id == 1 ? "Collapse " : "InsertBreak ") + std::to_string(args[0]->lVal));
        if (id == 3 && method && args.empty()) return Done("InsertParagraphAfter");
        if (id == 4 && put && args.size() == 1 && args[0]->vt == VT_BSTR)
          return Done("Text=" + Narrow(args[0]->bstrVal));
        // Ids 5 to 8 index `kinds` in member order. Bookmarks, id 7, gives kinds[2], a Bookmarks
        // object.
        if (id >= 5 && id <= 8 && get && args.empty()) {
          const Kind kinds[] = {Kind::kFont, Kind::kHyperlinks, Kind::kBookmarks, Kind::kInlineShapes};
          return Answer(kinds[id - 5], result);
        }
        break;
      case Kind::kFont:
        if (id == 1 && put && args.size() == 1 && args[0]->vt == VT_I4)
          return Done("Font.Size=" + std::to_string(args[0]->lVal));
        if (id == 2 && put) return PutBool("Font.Bold=", args);
        if (id == 3 && put) return PutBool("Font.Italic=", args);
        break;
      case Kind::kHyperlinks:
        // Anchor (a range), Address, SubAddress, ScreenTip, TextToDisplay, Target.
        if (id == 1 && method && args.size() == 6 && args[0]->vt == VT_DISPATCH && args[0]->pdispVal &&
            IsMissing(*args[1]) && args[2]->vt == VT_BSTR && IsMissing(*args[3]) && IsMissing(*args[4]) &&
            IsMissing(*args[5]))
          return Done("Hyperlinks.Add " + Narrow(args[2]->bstrVal));
        break;
      case Kind::kBookmarks:
        if (id == 1 && method && args.size() == 1 && args[0]->vt == VT_BSTR)
          return Done("Bookmarks.Add " + Narrow(args[0]->bstrVal));
        break;
      case Kind::kInlineShapes:
        // FileName, LinkToFile, SaveWithDocument, Range.
        if (id == 1 && method && args.size() == 4 && args[0]->vt == VT_BSTR && IsMissing(*args[1]) &&
            IsMissing(*args[2]) && IsMissing(*args[3]))
          return Done("InlineShapes.AddPicture " + Narrow(args[0]->bstrVal));
        break;
    }
    // Any call not matched above ends here. Reading Text with a property get, for example, gives
    // "BAD call of member 4 with flags 2 and 0 arguments".
    return Bad("call of member " + std::to_string(id) + " with flags " + std::to_string(flags) + " and " +
               std::to_string(args.size()) + " arguments");
  }

 private:
  HRESULT Bad(const std::string& what) {
    Trace("BAD " + what);
    return DISP_E_TYPEMISMATCH;
  }
  HRESULT Done(const std::string& line) {
    Trace(line);
    return S_OK;
  }
  // The line is traced before the answer is made, so a call with no result variant leaves its line
  // followed by a BAD line.
  HRESULT Done(const std::string& line, Kind answer, VARIANT* result) {
    Trace(line);
    return Answer(answer, result);
  }
  // The new object's single reference belongs to the caller through the VARIANT. Whoever clears
  // the variant releases it.
  HRESULT Answer(Kind kind, VARIANT* result) {
    if (!result) return Bad("no place for the answer");
    VariantInit(result);
    result->vt = VT_DISPATCH;
    Object* o = new Object(kind);
    o->AddRef();
    result->pdispVal = o;
    return S_OK;
  }
  HRESULT PutBool(const std::string& what, const std::vector<const VARIANT*>& args) {
    // Any nonzero boolVal reads as true, so VARIANT_TRUE (-1) and 1 both trace as "true".
    if (args.size() != 1 || args[0]->vt != VT_BOOL) return Bad(what + " without a boolean");
    return Done(what + (args[0]->boolVal ? "true" : "false"));
  }

  LONG refs_ = 0;
  Kind kind_;
};

class Factory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is one static object that is never deleted, so counting is not needed.
  // QueryInterface likewise adds no reference.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives as long as the module
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // AddRef, QueryInterface and Release leave the caller holding the only reference. When
    // QueryInterface fails, the Release deletes the object.
    Object* app = new Object(Kind::kApplication);
    app->AddRef();
    HRESULT hr = app->QueryInterface(iid, out);
    app->Release();
    return hr;
  }
  // Locks keep the module loaded through DllCanUnloadNow even when no object is alive.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      InterlockedIncrement(&g_locks);
    else
      InterlockedDecrement(&g_locks);
    return S_OK;
  }
};

Factory g_factory;

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Only this one class is served. Any other class id gets CLASS_E_CLASSNOTAVAILABLE and a null
  // `*out`.
  if (!IsEqualCLSID(clsid, kStandInClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

// S_FALSE while any object or lock remains, so the module stays loaded as long as a reference
// handed out could still be used.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

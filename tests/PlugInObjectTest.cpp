// The plug-in object as a COM object: its interface table, reference count, IDispatch and
// error information, reached through what the host was given.
#include "tests/support/PlugInFixture.h"

#include <cstdint>

using classlib::Bstr;
using classlib::ComPtr;
using namespace plugintest;

namespace {

// The array below is walked in order, so a row's place in it is itself an expectation. Inside the
// fixture the method Row hides this type's name, so a loop in a test must write const auto& or
// struct Row.
struct Row {
  const char* name;
  GUID iid;
  bool dispatch;  // derived from IDispatch
};

// The interface table in its order, then the base's entries.
const Row Rows[] = {
    {"IPTLogEvents", vuriro::IID_IPTLogEvents, true},
    {"IPTUnitChangeEvents", vuriro::IID_IPTUnitChangeEvents, false},
    {"IPTUnitEvents", vuriro::IID_IPTUnitEvents, true},
    {"IPTTestEvents", vuriro::IID_IPTTestEvents, false},
    {"IPTProjectEvents", vuriro::IID_IPTProjectEvents, false},
    {"IPTDockForm", vuriro::IID_IPTDockForm, true},
    {"IZentrelLib", zentrellib::IID_IZentrelLib, true},
    {"ISupportErrorInfo", IID_ISupportErrorInfo, false},
    {"IDispatch", IID_IDispatch, true},
    {"IUnknown", IID_IUnknown, false},
};

class PlugInObjectTest : public PlugInTest {
 protected:
  // A fatal failure here makes googletest skip the test body, so the tests may use form without
  // checking it.
  void SetUp() override {
    PlugInTest::SetUp();
    form = Start();
    ASSERT_TRUE(form);
  }

  // The answer is typed as IUnknown whatever the id, so that pointers of different rows can be
  // compared by address.
  ComPtr<IUnknown> Row(const GUID& iid) { return Query<IUnknown>(form, iid); }
  // Meant for ids whose interface derives from IDispatch: for the others the slots after
  // IUnknown's three are not IDispatch's methods.
  ComPtr<IDispatch> Dispatch(const GUID& iid) { return Query<IDispatch>(form, iid); }

  ComPtr<vuriro::IPTDockForm> form;
};

TEST_F(PlugInObjectTest, EveryRowHasAPointerOfItsOwnInTableOrderAndOneIdentity) {
  const ComPtr<IUnknown> identity = Row(IID_IUnknown);
  ASSERT_TRUE(identity);
  // Zero marks the first row, which has no neighbour to compare with. After it each pointer must
  // lie one pointer size above the last, so in a 32-bit build a row at 0x1004 must be followed by
  // one at 0x1008.
  std::uintptr_t previous = 0;
  for (const auto& row : Rows) {
    SCOPED_TRACE(row.name);
    void* raw = reinterpret_cast<void*>(0x1);
    ASSERT_EQ(S_OK, form->QueryInterface(row.iid, &raw));
    const ComPtr<IUnknown> pointer = ComPtr<IUnknown>::Attach(static_cast<IUnknown*>(raw));
    if (previous) {
      EXPECT_EQ(previous + sizeof(void*), reinterpret_cast<std::uintptr_t>(raw)) << "one pointer per row";
    }
    previous = reinterpret_cast<std::uintptr_t>(raw);
    // COM tells objects apart by their IUnknown pointer, so asking any row for IUnknown must give
    // the same address.
    EXPECT_EQ(identity.Get(), Query<IUnknown>(pointer, IID_IUnknown).Get());
    // Every row answers every other row the same.
    for (const auto& other : Rows) {
      // Both answers are held while they are compared, so an interface object made anew for each
      // query would show up as two addresses.
      EXPECT_EQ(Row(other.iid).Get(), Query<IUnknown>(pointer, other.iid).Get()) << other.name;
    }
  }
  EXPECT_EQ(form.Get(), Row(vuriro::IID_IPTBasePlugIn).Get()) << "IPTBasePlugIn shares IPTDockForm's table";
  // The sink the host recorded is the identity pointer itself, not just some row of the same
  // object.
  EXPECT_EQ(host->Sinks().front().sink.Get(), identity.Get());
}

TEST_F(PlugInObjectTest, OtherIdsAreRefusedWithANullPointer) {
  const GUID refused[] = {vuriro::IID_HostReservedSink, vuriro::IID_IPTManager, vuriro::IID_IPTContainer,
                          IID_IClassFactory, GUID_NULL};
  for (const GUID& iid : refused) {
    SCOPED_TRACE(GuidText(iid));
    // Starts non-null, so the check below passes only if the refusal itself wrote the null.
    void* raw = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(E_NOINTERFACE, form->QueryInterface(iid, &raw));
    EXPECT_EQ(nullptr, raw);
  }
  // The id is a supported one here, so the status can only be about the missing place for the
  // result.
  EXPECT_EQ(E_POINTER, form->QueryInterface(IID_IUnknown, nullptr));
}

TEST_F(PlugInObjectTest, AllRowsShareOneCountAndTheLastReleaseDestroysTheObject) {
  IUnknown* const identity = Row(IID_IUnknown).Detach();
  IUnknown* const events = Row(vuriro::IID_IPTLogEvents).Detach();
  // The host and the fixture hold references too, so the count is taken from the object and not
  // written down. If n is 6, the other row's AddRef must give 7, and the two releases 6 and then
  // 5.
  const ULONG n = identity->AddRef();
  EXPECT_EQ(n + 1, events->AddRef());
  EXPECT_EQ(n, events->Release());
  EXPECT_EQ(n - 1, identity->Release());

  // The host lets go of everything; the test's two references are the last ones.
  form = nullptr;
  dll.Finalize();
  EXPECT_TRUE(host->Sinks().empty());
  EXPECT_TRUE(host->DockForms().empty());
  // Both pointers were detached above and must be released by hand. Once the count is 0 neither
  // may be used again.
  EXPECT_EQ(1u, events->Release());
  EXPECT_EQ(0u, identity->Release());
}

TEST_F(PlugInObjectTest, DispatchAnswersFromIZentrelLibOnEveryDispatchRow) {
  ComPtr<ITypeLib> library;
  wchar_t path[MAX_PATH];
  // Given a full path, LoadTypeLib does not search for the file and does not register the library.
  GetFullPathNameW(L"zentrel.dll", MAX_PATH, path, nullptr);
  ASSERT_EQ(S_OK, LoadTypeLib(path, library.Out()));
  ComPtr<ITypeInfo> reference;
  ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(zentrellib::IID_IZentrelLib, reference.Out()));

  for (const auto& row : Rows) {
    if (!row.dispatch) continue;
    SCOPED_TRACE(row.name);
    const ComPtr<IDispatch> dispatch = Dispatch(row.iid);
    ASSERT_TRUE(dispatch);

    // Starts at a value other than the expected 1, so a method that returns S_OK without writing
    // the count is noticed.
    UINT count = 7;
    EXPECT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);

    ITypeInfo* none = reinterpret_cast<ITypeInfo*>(0x1);
    EXPECT_EQ(DISP_E_BADINDEX, dispatch->GetTypeInfo(1, 0, &none));
    EXPECT_EQ(nullptr, none);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(S_OK, dispatch->GetTypeInfo(0, 0x0407, info.Out()));
    // The type information owns this structure, so it goes back through ReleaseTypeAttr before
    // info is released.
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
    EXPECT_TRUE(IsEqualGUID(zentrellib::IID_IZentrelLib, attr->guid));
    info->ReleaseTypeAttr(attr);

    // Names and calls are answered exactly as the type information answers them itself.
    for (const wchar_t* name : {L"Caption", L"TestStarted", L"Run", L"IZentrelLib", L"QueryInterface"}) {
      LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
      // Both start at the same value: if neither call writes an id, the comparison still holds,
      // and if just one does, it fails.
      DISPID mine = 5, theirs = 5;
      EXPECT_EQ(DispGetIDsOfNames(reference.Get(), names, 1, &theirs),
                dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &mine))
          << classlib::ToAnsi(std::wstring(name));
      EXPECT_EQ(theirs, mine);
    }
    // The object has a Caption method through IPTDockForm, yet names are looked up in IZentrelLib
    // alone, so even the IPTDockForm row does not know it.
    LPOLESTR caption[] = {const_cast<LPOLESTR>(L"Caption")};
    DISPID id = 5;
    EXPECT_EQ(DISP_E_UNKNOWNNAME, dispatch->GetIDsOfNames(IID_NULL, caption, 1, 0, &id));
    EXPECT_EQ(DISPID_UNKNOWN, id);

    // No member can be invoked, whatever the flags (the property-put ones among them), and a
    // failed call leaves the caller's result, exception and argument index as they were.
    struct InvokeCase {
      DISPID member;
      WORD flags;
    };
    const InvokeCase invokes[] = {
        {0, DISPATCH_METHOD},      {1, DISPATCH_PROPERTYGET},    {DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET},
        {1, DISPATCH_PROPERTYPUT}, {2, DISPATCH_PROPERTYPUTREF}, {3, DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF},
        {DISPID_UNKNOWN, 0},
    };
    for (const InvokeCase& c : invokes) {
      SCOPED_TRACE(std::to_string(c.member) + " " + std::to_string(c.flags));
      classlib::Variant argument(7L);
      DISPID named = DISPID_PROPERTYPUT;
      // A property put names its value with DISPID_PROPERTYPUT. The test looks at the put flag (4)
      // only, so flags 4 and 12 pass one named argument, while the put-by-reference flag alone (8)
      // passes none.
      DISPPARAMS params{&argument.Get(), &named, 1, (c.flags & DISPATCH_PROPERTYPUT) ? 1u : 0u};
      classlib::Variant result;
      EXCEPINFO exception{};
      exception.wCode = 0x77;
      UINT argumentError = 0x55;
      EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
                dispatch->Invoke(c.member, IID_NULL, 0, c.flags, &params, result.Out(), &exception, &argumentError));
      EXPECT_EQ(VT_EMPTY, result.Get().vt);
      EXPECT_EQ(0x77, exception.wCode);
      EXPECT_EQ(nullptr, exception.bstrDescription);
      EXPECT_EQ(0x55u, argumentError);
      EXPECT_EQ(VT_I4, argument.Get().vt) << "the arguments stay the caller's";
    }
  }
}

TEST_F(PlugInObjectTest, ErrorInformationIsClaimedOnlyForTheNullId) {
  const ComPtr<ISupportErrorInfo> support = Query<ISupportErrorInfo>(form, IID_ISupportErrorInfo);
  ASSERT_TRUE(support);
  // S_FALSE is a success code too, so these checks compare exact values; SUCCEEDED could not tell
  // the two answers apart.
  EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(GUID_NULL));
  for (const auto& row : Rows) EXPECT_EQ(S_FALSE, support->InterfaceSupportsErrorInfo(row.iid)) << row.name;
  EXPECT_EQ(S_FALSE, support->InterfaceSupportsErrorInfo(vuriro::IID_IPTBasePlugIn));
}

// A result pointer that points nowhere makes the method fault inside; the host gets a status.
TEST_F(PlugInObjectTest, FaultInsideAMethodReachesTheHostAsUnexpected) {
  const ComPtr<IDispatch> dispatch = Dispatch(IID_IDispatch);
  // Windows leaves the lowest addresses unmapped, so reading or writing here raises an access
  // violation, which a null check in the method does not catch.
  auto* wild = reinterpret_cast<void*>(0x10);
  const NamedCall cases[] = {
      {"Caption", [&] { return form->Caption(static_cast<BSTR*>(wild)); }},
      {"GetContainer", [&] { return form->GetContainer(static_cast<vuriro::IPTContainer**>(wild)); }},
      {"GetVisible", [&] { return form->GetVisible(static_cast<VARIANT_BOOL*>(wild)); }},
      {"AttachWindow", [&] { return form->AttachWindow(nullptr, static_cast<HWND*>(wild)); }},
      {"QueryInterface", [&] { return form->QueryInterface(IID_IUnknown, static_cast<void**>(wild)); }},
      {"GetTypeInfo", [&] { return dispatch->GetTypeInfo(0, 0, static_cast<ITypeInfo**>(wild)); }},
      {"InterfaceSupportsErrorInfo",
       [&] {
         // This case faults on a read, the others on a result pointer. Forming the reference
         // touches no memory, so the fault arises only when the method reads the id.
         return Query<ISupportErrorInfo>(form, IID_ISupportErrorInfo)
             ->InterfaceSupportsErrorInfo(*static_cast<const IID*>(wild));
       }},
  };
  for (const NamedCall& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(E_UNEXPECTED, c.call());
    // The status comes alone: no error description may be left for the host to pick up.
    EXPECT_FALSE(TakeErrorDescription());
  }
  Bstr caption;
  EXPECT_EQ(S_OK, form->Caption(caption.Out())) << "the object goes on working";
  EXPECT_EQ(L"Zentrel", caption.Wide());
}

}  // namespace

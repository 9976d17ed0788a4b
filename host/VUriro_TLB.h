// The VUriro host's COM interfaces as this plug-in sees them: every method at its exact
// position in the method table (0 to 2 IUnknown; 3 to 6 IDispatch where the interface's own
// methods begin at 7). Methods the plug-in never names are declared by position, with the
// argument lists the host's callers push, because the stack of a __stdcall call depends on them.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace vuriro {

// Interface IDs the host publishes.
inline constexpr GUID IID_IPTManager = {0xDAF930F6, 0x0EA4, 0x11D4, {0x8E, 0xDC, 0x00, 0x50, 0x04, 0x34, 0x7D, 0x8A}};
inline constexpr GUID IID_IPTContainer = {0x54828230, 0xB3E0, 0x11D2, {0x9C, 0x15, 0x00, 0x20, 0x78, 0x14, 0x23, 0xAC}};
inline constexpr GUID IID_IPTDockForm = {0xD2F05C92, 0x9DA7, 0x11D2, {0x9B, 0xDD, 0x00, 0x20, 0x78, 0x14, 0x23, 0xAC}};
inline constexpr GUID IID_IPTBasePlugIn = {
    0x81008BF8, 0x9116, 0x41AD, {0xA1, 0x28, 0x32, 0xC5, 0xA8, 0x5D, 0xC6, 0x10}};
inline constexpr GUID IID_IPTProjectEvents = {
    0xDAF92DB3, 0x0EA4, 0x11D4, {0x8E, 0xDC, 0x00, 0x50, 0x04, 0x34, 0x7D, 0x8A}};
inline constexpr GUID IID_IPTUnitEvents = {
    0x0C236685, 0x7D71, 0x11D4, {0x8F, 0x7D, 0x00, 0x50, 0x04, 0x34, 0x7D, 0x8A}};
inline constexpr GUID IID_IPTTestEvents = {
    0xDAF92DBD, 0x0EA4, 0x11D4, {0x8E, 0xDC, 0x00, 0x50, 0x04, 0x34, 0x7D, 0x8A}};
inline constexpr GUID IID_IPTUnitChangeEvents = {
    0xDAF92ED8, 0x0EA4, 0x11D4, {0x8E, 0xDC, 0x00, 0x50, 0x04, 0x34, 0x7D, 0x8A}};
inline constexpr GUID IID_IPTLogEvents = {0x0F621B80, 0xBD78, 0x11D4, {0x99, 0x8B, 0xB2, 0x18, 0x5E, 0x73, 0x4F, 0x73}};
inline constexpr GUID IID_IPTSettings = {0x669C39C2, 0x0B17, 0x11D3, {0x9C, 0xFB, 0x00, 0x20, 0x78, 0x14, 0x23, 0xAC}};
inline constexpr GUID IID_IPTToolbar = {0x70EBC211, 0x6BF3, 0x11D3, {0x9E, 0x00, 0x00, 0x20, 0x78, 0x14, 0x23, 0xAC}};
inline constexpr GUID IID_IPTUserActions = {
    0xACA173C2, 0xB5B7, 0x11D2, {0x9C, 0x1C, 0x00, 0x20, 0x78, 0x14, 0x23, 0xAC}};
// Registered by the plug-in for the host's own purposes; the plug-in object does not implement it.
inline constexpr GUID IID_HostReservedSink = {
    0x2BCFE421, 0x0733, 0x11D5, {0x90, 0x2E, 0x00, 0x50, 0x04, 0x34, 0x7D, 0x8A}};

// The host hands these out as answers and the plug-in never asks for them by ID; the IDs
// below are this project's own, so that the test host's objects can answer QueryInterface.
inline constexpr GUID IID_IPTPanels = {0x6E0C1A51, 0x2B7D, 0x4C1E, {0x9A, 0x41, 0x5D, 0x10, 0x7B, 0x22, 0x01, 0x01}};
inline constexpr GUID IID_IPTProject = {0x6E0C1A51, 0x2B7D, 0x4C1E, {0x9A, 0x41, 0x5D, 0x10, 0x7B, 0x22, 0x01, 0x02}};
inline constexpr GUID IID_IPTUnits = {0x6E0C1A51, 0x2B7D, 0x4C1E, {0x9A, 0x41, 0x5D, 0x10, 0x7B, 0x22, 0x01, 0x03}};
inline constexpr GUID IID_IPTUnit = {0x6E0C1A51, 0x2B7D, 0x4C1E, {0x9A, 0x41, 0x5D, 0x10, 0x7B, 0x22, 0x01, 0x04}};
inline constexpr GUID IID_IPTScriptEditor = {
    0x6E0C1A51, 0x2B7D, 0x4C1E, {0x9A, 0x41, 0x5D, 0x10, 0x7B, 0x22, 0x01, 0x05}};
inline constexpr GUID IID_IPTRunner = {0x6E0C1A51, 0x2B7D, 0x4C1E, {0x9A, 0x41, 0x5D, 0x10, 0x7B, 0x22, 0x01, 0x06}};
inline constexpr GUID IID_IPTLog = {0x6E0C1A51, 0x2B7D, 0x4C1E, {0x9A, 0x41, 0x5D, 0x10, 0x7B, 0x22, 0x01, 0x07}};
inline constexpr GUID IID_IPTLogTable = {0x6E0C1A51, 0x2B7D, 0x4C1E, {0x9A, 0x41, 0x5D, 0x10, 0x7B, 0x22, 0x01, 0x08}};
inline constexpr GUID IID_IPTLogField = {0x6E0C1A51, 0x2B7D, 0x4C1E, {0x9A, 0x41, 0x5D, 0x10, 0x7B, 0x22, 0x01, 0x09}};

// The method tables below mention these types in their arguments before the types are defined.
// Pointers to incomplete types are enough for that, so the definitions can stand in any order that
// puts a base before its derived interface.
struct IPTProject;
struct IPTUnits;
struct IPTUnit;
struct IPTScriptEditor;
struct IPTRunner;
struct IPTLog;
struct IPTLogTable;
struct IPTLogField;
struct IPTPanels;
struct IPTContainer;
struct IPTDockForm;
struct IPTSettings;

// Each use declares one virtual method, and the order of the uses is what fixes the positions; the
// numbers in names and comments have no effect. A method inserted, removed or moved shifts all
// that follow it in the same interface and in those derived from it.
#define VURIRO_METHOD(name) virtual HRESULT STDMETHODCALLTYPE name

// ---------------------------------------------------------------- host services ----------

struct IPTManager : IDispatch {
  VURIRO_METHOD(Position7)() = 0;
  VURIRO_METHOD(Position8)() = 0;
  VURIRO_METHOD(ServiceByName)(BSTR name, IDispatch** service) = 0;  // 9
  VURIRO_METHOD(Position10)() = 0;
  VURIRO_METHOD(Position11)() = 0;
  VURIRO_METHOD(Position12)() = 0;
  VURIRO_METHOD(Position13)() = 0;
  VURIRO_METHOD(Position14)() = 0;
  VURIRO_METHOD(Position15)() = 0;
  VURIRO_METHOD(Position16)() = 0;
  VURIRO_METHOD(Position17)() = 0;
  VURIRO_METHOD(Position18)() = 0;
  VURIRO_METHOD(Position19)() = 0;
  VURIRO_METHOD(Position20)() = 0;
  VURIRO_METHOD(Position21)() = 0;
  VURIRO_METHOD(Position22)() = 0;
  VURIRO_METHOD(ProcessShortcut)(WORD key) = 0;  // 23
  VURIRO_METHOD(Position24)() = 0;
  VURIRO_METHOD(Position25)() = 0;
  VURIRO_METHOD(ShowPanel)(BSTR name) = 0;  // 26
  VURIRO_METHOD(Position27)() = 0;
  VURIRO_METHOD(Position28)() = 0;
  VURIRO_METHOD(Position29)() = 0;
  VURIRO_METHOD(Position30)() = 0;
  VURIRO_METHOD(Position31)() = 0;
  VURIRO_METHOD(RegisterSink)(GUID iid, IUnknown* sink) = 0;    // 32
  VURIRO_METHOD(UnregisterSink)(GUID iid, IUnknown* sink) = 0;  // 33
  VURIRO_METHOD(Position34)() = 0;
  VURIRO_METHOD(Position35)() = 0;
  VURIRO_METHOD(Position36)() = 0;
  VURIRO_METHOD(Position37)() = 0;
  VURIRO_METHOD(Project)(IPTProject** project) = 0;  // 38
  VURIRO_METHOD(Position39)() = 0;
  VURIRO_METHOD(Position40)() = 0;
  VURIRO_METHOD(Position41)() = 0;
  VURIRO_METHOD(Position42)() = 0;
  VURIRO_METHOD(Position43)() = 0;
  VURIRO_METHOD(Position44)() = 0;
  VURIRO_METHOD(Runner)(IPTRunner** runner) = 0;              // 45
  VURIRO_METHOD(Log)(IPTLog** log) = 0;                       // 46
  VURIRO_METHOD(ScriptEditor)(IPTScriptEditor** editor) = 0;  // 47
  VURIRO_METHOD(Position48)() = 0;
  VURIRO_METHOD(Position49)() = 0;
  VURIRO_METHOD(Position50)() = 0;
  VURIRO_METHOD(Position51)() = 0;
  VURIRO_METHOD(Position52)() = 0;
  VURIRO_METHOD(Position53)() = 0;
  VURIRO_METHOD(Position54)() = 0;
  VURIRO_METHOD(Position55)() = 0;
  VURIRO_METHOD(Position56)() = 0;
  VURIRO_METHOD(Position57)() = 0;
  VURIRO_METHOD(Position58)() = 0;
  VURIRO_METHOD(Position59)() = 0;
  VURIRO_METHOD(Position60)() = 0;
  VURIRO_METHOD(Position61)() = 0;
  VURIRO_METHOD(Position62)() = 0;
  VURIRO_METHOD(Position63)() = 0;
  VURIRO_METHOD(Position64)() = 0;
  VURIRO_METHOD(Position65)() = 0;
  VURIRO_METHOD(Position66)() = 0;
  VURIRO_METHOD(Position67)() = 0;
  VURIRO_METHOD(Position68)() = 0;
  VURIRO_METHOD(Position69)() = 0;
  VURIRO_METHOD(Position70)() = 0;
  VURIRO_METHOD(Position71)() = 0;
  VURIRO_METHOD(Position72)() = 0;
  VURIRO_METHOD(Position73)(IUnknown** held) = 0;  // 73: only held by the plug-in
};

struct IPTPanels : IDispatch {
  VURIRO_METHOD(Position7)() = 0;
  VURIRO_METHOD(Position8)() = 0;
  VURIRO_METHOD(Position9)() = 0;
  VURIRO_METHOD(Position10)() = 0;
  // Start calls this last, after the sinks are registered, so notifications can already arrive
  // before the host has the form.
  VURIRO_METHOD(AddDockForm)(IPTDockForm* form) = 0;     // 11
  // Finish calls this after withdrawing the sinks, and passes null when there is no plug-in
  // object.
  VURIRO_METHOD(RemoveDockForm)(IPTDockForm* form) = 0;  // 12
};

struct IPTContainer : IDispatch {
  VURIRO_METHOD(Window)(HWND* window) = 0;          // 7
  VURIRO_METHOD(SetClientWindow)(HWND window) = 0;  // 8
};

struct IPTProject : IDispatch {
  // The name may be empty. The project handlers then neither read nor write a results file, but
  // still empty the lists. The returned BSTR belongs to the caller, who frees it.
  VURIRO_METHOD(FileName)(BSTR* name) = 0;  // 7
  VURIRO_METHOD(Position8)() = 0;
  VURIRO_METHOD(Position9)() = 0;
  VURIRO_METHOD(Position10)() = 0;
  VURIRO_METHOD(Position11)() = 0;
  VURIRO_METHOD(Units)(IPTUnits** units) = 0;  // 12
  VURIRO_METHOD(Language)(int* code) = 0;      // 13
  VURIRO_METHOD(Position14)() = 0;
  VURIRO_METHOD(Directory)(BSTR* folder) = 0;  // 15
};

struct IPTUnits : IDispatch {
  VURIRO_METHOD(Count)(int* count) = 0;                      // 7
  VURIRO_METHOD(Items)(int index, IPTUnit** unit) = 0;       // 8
  VURIRO_METHOD(ItemByName)(BSTR name, IPTUnit** unit) = 0;  // 9
  VURIRO_METHOD(Position10)() = 0;
  VURIRO_METHOD(Remove)(IPTUnit* unit) = 0;  // 11
  VURIRO_METHOD(Add)(IPTUnit** unit) = 0;    // 12
};

struct IPTUnit : IDispatch {
  // Calls go by position alone, so a table used only for calling need not be declared beyond the
  // last method that is called.
  VURIRO_METHOD(Name)(BSTR* name) = 0;  // 7
};

struct IPTScriptEditor : IDispatch {
  VURIRO_METHOD(Position7)() = 0;
  VURIRO_METHOD(Position8)() = 0;
  VURIRO_METHOD(Position9)() = 0;
  VURIRO_METHOD(AddLine)(IPTUnit* unit, BSTR line, int* result) = 0;  // 10
  VURIRO_METHOD(DeleteLine)(IPTUnit* unit) = 0;                       // 11
  VURIRO_METHOD(Position12)() = 0;
  VURIRO_METHOD(Position13)() = 0;
  VURIRO_METHOD(LineCount)(IPTUnit* unit, int* count) = 0;  // 14
  VURIRO_METHOD(Position15)() = 0;
  VURIRO_METHOD(Position16)() = 0;
  VURIRO_METHOD(Position17)() = 0;
  VURIRO_METHOD(Position18)() = 0;
  VURIRO_METHOD(Position19)() = 0;
  VURIRO_METHOD(Position20)() = 0;
  VURIRO_METHOD(Position21)() = 0;
  VURIRO_METHOD(Position22)() = 0;
  VURIRO_METHOD(Position23)() = 0;
  VURIRO_METHOD(Position24)() = 0;
  VURIRO_METHOD(RoutineNames)(IPTUnit* unit, BSTR* names) = 0;  // 25
};

struct IPTRunner : IDispatch {
  VURIRO_METHOD(Position7)() = 0;
  VURIRO_METHOD(Position8)() = 0;
  VURIRO_METHOD(Position9)() = 0;
  // Both names are BSTRs, which carry their length in front of the text. A plain wide string
  // literal has no such prefix and must not be passed in their place.
  VURIRO_METHOD(Run)(BSTR unitName, BSTR routineName, int* result) = 0;  // 10
};

struct IPTLog : IDispatch {
  VURIRO_METHOD(Position7)() = 0;
  VURIRO_METHOD(Position8)() = 0;
  VURIRO_METHOD(Position9)() = 0;
  VURIRO_METHOD(Position10)() = 0;
  VURIRO_METHOD(Position11)() = 0;
  VURIRO_METHOD(Position12)() = 0;
  VURIRO_METHOD(Position13)() = 0;
  VURIRO_METHOD(Position14)() = 0;
  VURIRO_METHOD(Position15)() = 0;
  // This method and the next return the same table type, so the compiler cannot notice if their
  // positions are swapped.
  VURIRO_METHOD(CurrentTest)(IPTLogTable** table) = 0;  // 16
  VURIRO_METHOD(Tests)(IPTLogTable** table) = 0;        // 17
};

struct IPTLogTable : IDispatch {
  VURIRO_METHOD(Position7)() = 0;
  VURIRO_METHOD(Position8)() = 0;
  VURIRO_METHOD(Position9)() = 0;
  VURIRO_METHOD(Position10)() = 0;
  VURIRO_METHOD(Position11)() = 0;
  VURIRO_METHOD(Post)() = 0;  // 12
  VURIRO_METHOD(Position13)() = 0;
  VURIRO_METHOD(Position14)() = 0;
  VURIRO_METHOD(Position15)() = 0;
  VURIRO_METHOD(Position16)() = 0;
  VURIRO_METHOD(Position17)() = 0;
  VURIRO_METHOD(Position18)() = 0;
  // The VARIANT is passed by value and takes 16 bytes on 32-bit x86. With the object pointer, the
  // key field and found at 4 bytes each, the callee removes 28.
  VURIRO_METHOD(Locate)(BSTR keyField, VARIANT keyValue, int* found) = 0;  // 19
  VURIRO_METHOD(Position20)() = 0;
  VURIRO_METHOD(Position21)() = 0;
  VURIRO_METHOD(Position22)() = 0;
  VURIRO_METHOD(Position23)() = 0;
  VURIRO_METHOD(Position24)() = 0;
  VURIRO_METHOD(Position25)() = 0;
  VURIRO_METHOD(Position26)() = 0;
  VURIRO_METHOD(Position27)() = 0;
  VURIRO_METHOD(Position28)() = 0;
  VURIRO_METHOD(Position29)() = 0;
  VURIRO_METHOD(FieldByName)(BSTR name, IPTLogField** field) = 0;  // 30
  VURIRO_METHOD(Position31)() = 0;
  VURIRO_METHOD(Position32)() = 0;
  VURIRO_METHOD(Position33)() = 0;
  VURIRO_METHOD(Position34)() = 0;
  VURIRO_METHOD(Position35)() = 0;
  VURIRO_METHOD(Edit)() = 0;  // 36
};

struct IPTLogField : IDispatch {
  VURIRO_METHOD(Position7)() = 0;
  VURIRO_METHOD(Position8)() = 0;
  VURIRO_METHOD(Position9)() = 0;
  VURIRO_METHOD(Position10)() = 0;
  // Reading fills a VARIANT that the caller supplies. The caller initialises it beforehand and
  // clears it afterwards, because it may come to own a string or an interface.
  VURIRO_METHOD(GetValue)(VARIANT* value) = 0;  // 11: Value, read
  // Writing takes the VARIANT by value, 16 bytes against the 4 of the pointer above, so the two
  // signatures are not interchangeable. What the VARIANT owns remains the caller's to clear.
  VURIRO_METHOD(SetValue)(VARIANT value) = 0;   // 12: Value, write
};

// Declared with the others; the plug-in only names them.
struct IPTSettings : IDispatch {};
// With no methods of its own declared, a pointer of this type offers only what IDispatch has,
// positions 0 to 6.
struct IPTUserActions : IDispatch {};
// The base lets an IPTToolbar pointer serve as an IPTUserActions pointer without a cast.
// QueryInterface still has to answer the two IDs separately.
struct IPTToolbar : IPTUserActions {};

// ------------------------------------------------- interfaces the plug-in implements ------

// One method table serves IPTBasePlugIn and IPTDockForm; the split between them is ours.
struct IPTBasePlugIn : IDispatch {
  VURIRO_METHOD(Position7)() = 0;
  VURIRO_METHOD(DestroyForm)() = 0;  // 8
  VURIRO_METHOD(Position9)(LONG unused) = 0;
  VURIRO_METHOD(Position10)(LONG unused) = 0;
  VURIRO_METHOD(Settings)(IPTSettings** settings) = 0;  // 11
  VURIRO_METHOD(Caption)(BSTR* caption) = 0;            // 12
  VURIRO_METHOD(Position13)(LONG* value) = 0;
  VURIRO_METHOD(Position14)(BSTR* value) = 0;
  VURIRO_METHOD(HelpFile)(BSTR* file) = 0;        // 15
  VURIRO_METHOD(HelpContext)(LONG* context) = 0;  // 16
};

struct IPTDockForm : IPTBasePlugIn {
  VURIRO_METHOD(GetContainer)(IPTContainer** container) = 0;  // 17
  VURIRO_METHOD(SetContainer)(IPTContainer* container) = 0;   // 18
  VURIRO_METHOD(Position19)() = 0;
  VURIRO_METHOD(ProcessMessages)() = 0;                        // 20
  VURIRO_METHOD(AttachWindow)(HWND parent, HWND* window) = 0;  // 21
  VURIRO_METHOD(DetachWindow)() = 0;                           // 22
  VURIRO_METHOD(SetParentWindow)(HWND parent) = 0;             // 23
  VURIRO_METHOD(GetVisible)(VARIANT_BOOL* visible) = 0;        // 24
  VURIRO_METHOD(SetVisible)(LONG visible) = 0;                 // 25: a VARIANT_BOOL in a 32-bit word
  VURIRO_METHOD(Position26)(LONG unused) = 0;
  VURIRO_METHOD(Position27)(IUnknown** value) = 0;
  VURIRO_METHOD(Position28)(IUnknown** value) = 0;
  VURIRO_METHOD(GetHelpContextFilter)(LONG* filter) = 0;  // 29
  VURIRO_METHOD(SetHelpContextFilter)(LONG filter) = 0;   // 30
};

struct IPTProjectEvents : IUnknown {
  VURIRO_METHOD(ProjectClosed)() = 0;  // 3
  VURIRO_METHOD(ProjectOpened)() = 0;  // 4
  VURIRO_METHOD(Position5)(LONG unused1, LONG unused2) = 0;
  VURIRO_METHOD(Position6)(LONG unused1, LONG unused2, LONG unused3) = 0;
  VURIRO_METHOD(ProjectClosing)() = 0;                  // 7
  VURIRO_METHOD(Modified)(VARIANT_BOOL* modified) = 0;  // 8
};

struct IPTUnitEvents : IDispatch {
  VURIRO_METHOD(UnitCreated)(IPTUnit* unit) = 0;  // 7
  VURIRO_METHOD(UnitRemoved)(IPTUnit* unit) = 0;  // 8
  VURIRO_METHOD(UnitAdded)(IPTUnit* unit) = 0;    // 9
  // A class that inherits several of these interfaces overrides by name and argument list. One
  // Position10(LONG) body would serve both this entry and the one in IPTBasePlugIn, while
  // Position10() in IPTTestEvents needs its own.
  VURIRO_METHOD(Position10)(LONG unused) = 0;
  // The unused first argument keeps the names in place; without it, oldName would be read from the
  // LONG and newName from the old name.
  VURIRO_METHOD(UnitRenamed)(LONG unused, BSTR oldName, BSTR newName) = 0;  // 11
  VURIRO_METHOD(Position12)() = 0;
  VURIRO_METHOD(Position13)() = 0;
  VURIRO_METHOD(Position14)() = 0;
  VURIRO_METHOD(Position15)() = 0;
  VURIRO_METHOD(Position16)(LONG unused) = 0;
  VURIRO_METHOD(Position17)(LONG unused1, LONG unused2) = 0;
};

struct IPTTestEvents : IUnknown {
  VURIRO_METHOD(Position3)() = 0;
  VURIRO_METHOD(Position4)() = 0;
  VURIRO_METHOD(Position5)() = 0;
  VURIRO_METHOD(Position6)() = 0;
  // The four placeholders above bring this to 7, although the interface starts at 3 for want of
  // IDispatch.
  VURIRO_METHOD(TestStarted)(BSTR testName) = 0;  // 7
  VURIRO_METHOD(TestEnded)() = 0;                 // 8
  VURIRO_METHOD(Position9)() = 0;
  VURIRO_METHOD(Position10)() = 0;
  VURIRO_METHOD(Position11)(LONG unused) = 0;
};

struct IPTUnitChangeEvents : IUnknown {
  // The three VARIANTs count even though they are unused: 3 times 16 bytes, plus 4 for the name
  // and 4 for the object pointer, makes 56. Leaving them out would strand 48 bytes on the host's
  // stack at each call.
  VURIRO_METHOD(UnitChanged)(BSTR unitName, VARIANT unused1, VARIANT unused2, VARIANT unused3) = 0;  // 3
};

struct IPTLogEvents : IDispatch {
  // Neither log notification carries an argument, so a handler that needs the entry itself has to
  // ask the host for it.
  VURIRO_METHOD(WarningAdded)() = 0;  // 7
  VURIRO_METHOD(ErrorAdded)() = 0;    // 8
};

#undef VURIRO_METHOD

}  // namespace vuriro

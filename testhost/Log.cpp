/*
 * Serves the test log as two data-set-like tables, with objects for the log, its tables and their
 * fields over data kept in the core's state. The table and field objects hold only pointers into
 * that data, so the current record and the edit state are shared by all objects on a table: a
 * Locate through one moves what every field reads. Changes go through a buffer: Edit copies the
 * current record into it, SetValue alters the copy and Post writes it back. AppendTestRecord adds
 * the rows, and NumberOf and TextOf turn field values into plain ones.
 */
#include "testhost/Core.h"

namespace testhost::detail {

using classlib::ComPtr;
using classlib::Variant;
using namespace vuriro;

namespace {

// Only the operations the system needs: a data set's browse and edit states, no insert.
void RequireEditing(const LogTableData& table) {
  // Callers rely on Fail not returning, since their next step uses a buffer that only Edit fills.
  if (!table.editing) Fail(E_FAIL, L"Dataset not in edit or insert mode");
}

// Needs an edit in progress: Edit has then made sure that current is a valid index and has filled
// the buffer. The whole record is replaced at the current position, so current must not move
// between Edit and this call.
void PostEdit(LogTableData& table) {
  table.records[static_cast<size_t>(table.current)] = table.buffer;
  table.editing = false;
}

// A field bound to its table: it reads and writes whichever record is current at the time.
class LogField : public DispatchObject<IPTLogField> {
 public:
  // The table pointer leads into the core's state and is not owned. The core handed to the base
  // class is what keeps it valid for as long as the field lives. The column is fixed here, the
  // record is not.
  LogField(std::shared_ptr<Core> core, Object** slot, LogTableData* table, int column)
      : DispatchObject(std::move(core), slot), table_(table), column_(column) {}

  std::string Name() const override { return table_->name + "." + Text(table_->columns[static_cast<size_t>(column_)]); }

  HRESULT STDMETHODCALLTYPE Position7() override { return Unnamed("Position7"); }
  HRESULT STDMETHODCALLTYPE Position8() override { return Unnamed("Position8"); }
  HRESULT STDMETHODCALLTYPE Position9() override { return Unnamed("Position9"); }
  HRESULT STDMETHODCALLTYPE Position10() override { return Unnamed("Position10"); }

  HRESULT STDMETHODCALLTYPE GetValue(VARIANT* value) override {
    return Call(
        "GetValue", Name(),
        [&] {
          const size_t column = static_cast<size_t>(column_);
          // During an edit the buffer is read, so a value just set is seen before Post, also
          // through another field object of the same table.
          if (table_->editing) {
            OleVerify(VariantCopy(value, &table_->buffer[column].Get()));
          } else if (table_->current >= 0) {
            OleVerify(VariantCopy(value, &table_->records[static_cast<size_t>(table_->current)][column].Get()));
          } else {
            value->vt = VT_NULL;
          }
          return S_OK;
        },
        value);
  }

  HRESULT STDMETHODCALLTYPE SetValue(VARIANT value) override {
    return Call("SetValue", Join({Name(), Text(value)}), [&] {
      // Has to come before the copy: without an edit the buffer may have no such column to write
      // to.
      RequireEditing(*table_);
      // The value keeps the type it came with and is not converted to the column's. A BSTR "7"
      // written to "N" stays a BSTR, and NumberOf later reads it as 7.
      OleVerify(VariantCopy(&table_->buffer[static_cast<size_t>(column_)].Get(), &value));
      return S_OK;
    });
  }

 private:
  static void OleVerify(HRESULT status) {
    if (FAILED(status)) Fail(status, L"The value cannot be copied");
  }

  LogTableData* table_;
  int column_;
};

class LogTable : public DispatchObject<IPTLogTable> {
 public:
  LogTable(std::shared_ptr<Core> core, Object** slot, LogTableData* data)
      : DispatchObject(std::move(core), slot), data_(data) {}

  std::string Name() const override { return data_->name; }

  // The number is the method's place in the interface, counted from 0: IUnknown takes 0 to 2 and
  // IDispatch 3 to 6. The named methods fill the gaps in this run: Post is 12, Locate 19,
  // FieldByName 30 and Edit 37.
  HRESULT STDMETHODCALLTYPE Position7() override { return Unnamed("Position7"); }
  HRESULT STDMETHODCALLTYPE Position8() override { return Unnamed("Position8"); }
  HRESULT STDMETHODCALLTYPE Position9() override { return Unnamed("Position9"); }
  HRESULT STDMETHODCALLTYPE Position10() override { return Unnamed("Position10"); }
  HRESULT STDMETHODCALLTYPE Position11() override { return Unnamed("Position11"); }

  HRESULT STDMETHODCALLTYPE Post() override {
    return Call("Post", data_->name, [&] {
      RequireEditing(*data_);
      PostEdit(*data_);
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE Position13() override { return Unnamed("Position13"); }
  HRESULT STDMETHODCALLTYPE Position14() override { return Unnamed("Position14"); }
  HRESULT STDMETHODCALLTYPE Position15() override { return Unnamed("Position15"); }
  HRESULT STDMETHODCALLTYPE Position16() override { return Unnamed("Position16"); }
  HRESULT STDMETHODCALLTYPE Position17() override { return Unnamed("Position17"); }
  HRESULT STDMETHODCALLTYPE Position18() override { return Unnamed("Position18"); }

  HRESULT STDMETHODCALLTYPE Locate(BSTR keyField, VARIANT keyValue, int* found) override {
    const std::wstring field = Wide(keyField);
    return Call(
        "Locate", Join({data_->name, Text(field), Text(keyValue)}),
        [&] {
          // Checked before the pending edit is posted, so an unknown field name leaves that edit
          // open and unchanged.
          const int column = RequireColumn(field);
          // The buffer belongs to the record that is current now; moving first would write it over
          // another one. Posting here also lets the search see the edited values, and it happens
          // even if nothing matches.
          if (data_->editing) PostEdit(*data_);
          for (size_t i = 0; i < data_->records.size(); ++i) {
            // The first match ends the search. Only a hit writes to found and current; the 0 for a
            // miss comes from Call, which is given found as an out argument.
            if (Matches(data_->records[i][static_cast<size_t>(column)].Get(), keyValue)) {
              data_->current = static_cast<int>(i);
              *found = -1;
              break;
            }
          }
          return S_OK;
        },
        found);
  }

  HRESULT STDMETHODCALLTYPE Position20() override { return Unnamed("Position20"); }
  HRESULT STDMETHODCALLTYPE Position21() override { return Unnamed("Position21"); }
  HRESULT STDMETHODCALLTYPE Position22() override { return Unnamed("Position22"); }
  HRESULT STDMETHODCALLTYPE Position23() override { return Unnamed("Position23"); }
  HRESULT STDMETHODCALLTYPE Position24() override { return Unnamed("Position24"); }
  HRESULT STDMETHODCALLTYPE Position25() override { return Unnamed("Position25"); }
  HRESULT STDMETHODCALLTYPE Position26() override { return Unnamed("Position26"); }
  HRESULT STDMETHODCALLTYPE Position27() override { return Unnamed("Position27"); }
  HRESULT STDMETHODCALLTYPE Position28() override { return Unnamed("Position28"); }
  HRESULT STDMETHODCALLTYPE Position29() override { return Unnamed("Position29"); }

  HRESULT STDMETHODCALLTYPE FieldByName(BSTR name, IPTLogField** field) override {
    const std::wstring wanted = Wide(name);
    return Call(
        "FieldByName", Join({data_->name, Text(wanted)}),
        [&] {
          // Each call makes a new object, even for the same name, and the null slot means that it
          // is not kept for reuse. An unknown name fails while the arguments are worked out,
          // before any object exists. The reference passed out through Detach is the caller's to
          // release.
          auto* made = core_->Make<LogField>(core_, nullptr, data_, RequireColumn(wanted));
          *field = ComPtr<IPTLogField>(made).Detach();
          return S_OK;
        },
        field);
  }

  HRESULT STDMETHODCALLTYPE Position31() override { return Unnamed("Position31"); }
  HRESULT STDMETHODCALLTYPE Position32() override { return Unnamed("Position32"); }
  HRESULT STDMETHODCALLTYPE Position33() override { return Unnamed("Position33"); }
  HRESULT STDMETHODCALLTYPE Position34() override { return Unnamed("Position34"); }
  HRESULT STDMETHODCALLTYPE Position35() override { return Unnamed("Position35"); }

  HRESULT STDMETHODCALLTYPE Edit() override {
    return Call("Edit", data_->name, [&] {
      if (data_->current < 0) Fail(E_FAIL, L"Cannot perform this operation on an empty dataset");
      // A second Edit during an edit changes nothing. Copying the record again would discard the
      // values set since the first.
      if (!data_->editing) {
        data_->buffer = data_->records[static_cast<size_t>(data_->current)];
        data_->editing = true;
      }
      return S_OK;
    });
  }

 private:
  int RequireColumn(const std::wstring& field) const {
    const int column = data_->Column(field);
    // Callers cast the result to size_t, where a negative column would become a huge index, so it
    // must not get past this point.
    if (column < 0) Fail(E_INVALIDARG, L"Field '" + field + L"' not found");
    return column;
  }

  // The key converted to the field's type, as a data set's Locate does.
  static bool Matches(const VARIANT& field, const VARIANT& key) {
    // A field without a value matches no key, not even a null one.
    if (field.vt == VT_EMPTY || field.vt == VT_NULL) return false;
    Variant converted;
    // A key that cannot be converted is a miss and not an error. For a number field holding 3, the
    // text "3" matches and "abc" does not.
    if (FAILED(VariantChangeType(converted.Out(), const_cast<VARIANT*>(&key), 0, field.vt))) return false;
    // VarCmp gives its result as a status: VARCMP_EQ is 1, while 0, the value of S_OK, means less
    // than. Testing for success would be wrong here. With flags 0 the case of text counts, unlike
    // in field names.
    return VarCmp(const_cast<VARIANT*>(&field), &converted.Get(), LOCALE_USER_DEFAULT, 0) ==
           static_cast<HRESULT>(VARCMP_EQ);
  }

  LogTableData* data_;
};

class Log : public DispatchObject<IPTLog> {
 public:
  using DispatchObject::DispatchObject;

  HRESULT STDMETHODCALLTYPE Position7() override { return Unnamed("Position7"); }
  HRESULT STDMETHODCALLTYPE Position8() override { return Unnamed("Position8"); }
  HRESULT STDMETHODCALLTYPE Position9() override { return Unnamed("Position9"); }
  HRESULT STDMETHODCALLTYPE Position10() override { return Unnamed("Position10"); }
  HRESULT STDMETHODCALLTYPE Position11() override { return Unnamed("Position11"); }
  HRESULT STDMETHODCALLTYPE Position12() override { return Unnamed("Position12"); }
  HRESULT STDMETHODCALLTYPE Position13() override { return Unnamed("Position13"); }
  HRESULT STDMETHODCALLTYPE Position14() override { return Unnamed("Position14"); }
  HRESULT STDMETHODCALLTYPE Position15() override { return Unnamed("Position15"); }

  HRESULT STDMETHODCALLTYPE CurrentTest(IPTLogTable** table) override {
    // The table object and its data are separate members of the state, so the current record and
    // an open edit do not depend on how long the plug-in keeps the table object.
    return Give("CurrentTest", table,
                [&] { return Single<IPTLogTable, LogTable>(core_, state().currentTestTable, &state().currentTest); });
  }

  HRESULT STDMETHODCALLTYPE Tests(IPTLogTable** table) override {
    return Give("Tests", table,
                [&] { return Single<IPTLogTable, LogTable>(core_, state().testsTable, &state().tests); });
  }
};

}  // namespace

ComPtr<IPTLog> MakeLog(const std::shared_ptr<Core>& core) { return Single<IPTLog, Log>(core, core->state.log); }

std::optional<int> NumberOf(const VARIANT& value) {
  Variant v;
  // An empty variant would convert to 0, so it is sorted out first to keep "no value" apart from a
  // real 0. The text "12" gives 12, the text "abc" gives none.
  if (value.vt == VT_EMPTY || value.vt == VT_NULL ||
      FAILED(VariantChangeType(v.Out(), const_cast<VARIANT*>(&value), 0, VT_I4))) {
    return std::nullopt;
  }
  return static_cast<int>(v.Get().lVal);
}

std::wstring TextOf(const VARIANT& value) {
  Variant v;
  // Null and values that do not convert both give an empty string, so a caller cannot tell them
  // from empty text. A number is written out: 7 gives "7".
  if (value.vt == VT_NULL || FAILED(VariantChangeType(v.Out(), const_cast<VARIANT*>(&value), 0, VT_BSTR))) return {};
  return Wide(v.Get().bstrVal);
}

int AppendTestRecord(Core& core, const std::wstring& mainProcedure, int errors, int warnings,
                     std::vector<LogMessage> messages) {
  State& state = core.state;
  // Looks at the stored "N" values and not at a counter, because the plug-in can edit them. A
  // field that holds no number equals no ID.
  auto taken = [&](int id) {
    for (const auto& record : state.tests.records) {
      if (NumberOf(record[0].Get()) == id) return true;
    }
    return false;
  };
  int id = state.nextTestId;
  while (taken(id)) id = static_cast<int>(static_cast<unsigned>(id) + 1u);
  // The step is made in unsigned arithmetic because signed overflow is undefined: after 2147483647
  // comes -2147483648. The loop above steps the same way.
  state.nextTestId = static_cast<int>(static_cast<unsigned>(id) + 1u);
  // The order has to be that of the table's columns, as LogRecords and CurrentNumber read by
  // position.
  std::vector<Variant> record;
  record.emplace_back(static_cast<LONG>(id));
  record.emplace_back(mainProcedure);
  record.emplace_back(static_cast<LONG>(errors));
  record.emplace_back(static_cast<LONG>(warnings));
  state.tests.Append(std::move(record));
  // Added in the same call as the record, so that index i means the same test in both lists. The
  // "CurrentTest" table is not touched here; that is left to the caller.
  state.logMessages.push_back(std::move(messages));
  return id;
}

}  // namespace testhost::detail

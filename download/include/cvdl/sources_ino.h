// The INO futures and options sources. Each reads one HTML page of the INO quote service as
// text and hands its values to the session as data fields:
//
//   INOEXCHANGES    /exchanges/?e=<exchange> or ?c=<category>   item "TICKER" (title) and
//                                                                "EXPIRATION" (quote table)
//   INOOPTIONS      /options/?s=<EXCHANGE>_<TICKER>              items "SYMBOL", "CALLS", "PUTS"
//   INOSNAPSHOT     /chart/?s=<EXCHANGE>_<TICKER>                item "TICKER" (labelled values)
//   INOFUTURESLIST  /exchanges/?r=<EXCHANGE>_<TICKER>            item "FUTURES" (contracts)
//
// Each keeps NAME, DESCRIPTION and DATASERVER ("INO") in its own settings section, none of them
// editable. A download reports `Start` once the request's Internet session is open, its reads
// as `Progress`, `Done` 0 or 0x800C0008 when the request ends, and `DataReady`. The snapshot
// and options sources answer a page reporting an internal server error with `Done` 500 and no
// data. Request values are percent-encoded where they would change the request; the values
// the service uses (letters, digits, ".", "-", "^", "_") go out unchanged.
//
// The futures-list source does not trace its interface members: their errors reach the
// caller as 0x80040064 "CDataSourceINOFuturesList component failure". The others hand their
// errors to the library's error handler.
//
// `ParsePage` turns a page into the data a download hands over, without a request; it is
// what `Download` does with the reply (tests, benchmarks and fuzzing use it directly).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cvdl/data_source_base.h"

namespace cvdl {

class CData;
class CDataFields;

class CDataSourceINOExchanges : public DataSourceClass<CDataSourceINOExchanges> {
 public:
  CDataSourceINOExchanges();
  static DataSourceTraits Describe();

  // `exchange` as the session holds it: an exchange code ("CBOT") or a category ("GRAINS").
  platform::automation::Ref<CData> ParsePage(const std::string& page, const std::string& exchange);

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;

 private:
  // The quote table read: nine texts a row.
  using ReadTable = std::vector<std::vector<std::string>>;
  bool ParserHTMLExchanges(const std::string& value, int table_number, ReadTable& table);
  void TBL9(CData* data, const ReadTable& table, const std::string& value);

  std::string m_Response;
};

class CDataSourceINOOptions : public DataSourceClass<CDataSourceINOOptions> {
 public:
  CDataSourceINOOptions();
  static DataSourceTraits Describe();

  platform::automation::Ref<CData> ParsePage(const std::string& page, const std::string& exchange,
                                             const std::string& ticker);

  // The slots a side of a table of `columns` columns starts with: (columns - 2) / 2 rounded
  // half to even, plus 2.
  static std::int32_t SlotsPerSide(std::int32_t columns);

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;

 private:
  struct TitleValue {
    std::string Name;
    std::string Value;
    std::int32_t DataType = 0;
  };
  struct ColumnMapEntry {
    std::string Name;
    std::int32_t Column = 0;
    std::string Side;  // "c" calls, "p" puts, "a" both
  };
  struct OptionColumn {
    std::string Name;
    std::int32_t DataType = 0;
    std::int32_t Slot = 0;
    std::int32_t Column = 0;
  };
  // Cell texts, a row each; every row has the same number of cells.
  using OptionTable = std::vector<std::vector<std::string>>;

  void AddTitleValue(TitleValue value);
  bool GiveTabl(const std::string& key, OptionTable& table);
  void ParserChangeHighLow(std::size_t start, std::size_t end);
  // With `first_row_only`, the table's first row alone (all a summary table is read for).
  bool ParserTable(const std::string& text, bool header, OptionTable& table, bool first_row_only = false);
  bool ParserTitleTable(const std::string& row);
  void TBL10(CData* data, const OptionTable& table, std::int32_t row_count);

  std::string m_Response;
  std::vector<TitleValue> m_TitleValues;
  std::int32_t m_TitleCount = 0;
  std::vector<ColumnMapEntry> m_ColumnMap;
  std::vector<OptionColumn> m_CallColumns;
  std::vector<OptionColumn> m_PutColumns;
};

class CDataSourceINOSnapShot : public DataSourceClass<CDataSourceINOSnapShot> {
 public:
  CDataSourceINOSnapShot();
  static DataSourceTraits Describe();

  platform::automation::Ref<CData> ParsePage(const std::string& page);

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;

 private:
  struct SnapShotItem {
    std::string Name;
    std::string Value;
    std::int32_t DataType = 0;
  };
  void ParseTables();
  void ParseOneTable(std::size_t start, std::size_t end);
  void AddItem(const std::string& label, std::int32_t type, const std::string* value);
  double GetChangePercent(const std::string& text);

  std::string m_Response;
  std::vector<SnapShotItem> m_Items;
};

class CDataSourceINOFuturesList : public DataSourceClass<CDataSourceINOFuturesList> {
 public:
  CDataSourceINOFuturesList();
  static DataSourceTraits Describe();

  platform::automation::Ref<CData> ParsePage(const std::string& page);

 protected:
  std::vector<ParameterDef> RequestParameters() override;
  void Fetch(CSession* Session) override;

 private:
  struct FieldEntry {
    std::string Name;
    std::int32_t Column = 0;
    std::int32_t DataType = 0;
  };
  using ReadTable = std::vector<std::vector<std::string>>;
  bool ParserHTMLFuturesList(int ordinal, ReadTable& table);
  void InitFieldTable();
  platform::automation::Ref<CDataFields> FieldsFrom(const ReadTable& table);
  double ToNumber(const std::string& text);

  std::string m_Response;
  std::vector<FieldEntry> m_FieldTable;
};

}  // namespace cvdl

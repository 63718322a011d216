// CPortfolio: the portfolio library's one creatable class (ProgID "Hdvo4.CPortfolio").
//
// The host's portfolio add-in creates it, sets `ExcelApplication` and `ThisWorkbookApplication`
// (the add-in workbook, whose sheet "Parameters" holds the texts and whose sheet "Portfolio"
// holds the templates), optionally `Path`, and calls its commands. Portfolios live in the user's
// workbook: a portfolio P is the sheet P, its journal sheet P_Transactions, a block of the sheet
// "Total", defined names made of P and a key, and custom document properties (the state).
//
// Every member but construction, destruction and the four state-property operations traces
// "Hdvo4.CPortfolio.<name>" and hands its run-time errors to the library's error handler, which
// aborts (the member returns what it had), retries the statement or goes on with the next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hdvo/deal_kind.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/fwd.h"

namespace platform::ui {
class ComboBox;
}

namespace hdvo {

using platform::automation::Ref;
using platform::automation::Variant;

inline constexpr const char* kCPortfolioProgId = "Hdvo4.CPortfolio";
inline constexpr const char* kCPortfolioClsid = "{15E4F323-2488-4065-882F-9565FB2FB1FD}";
inline constexpr const char* kCPortfolioIid = "{FD07080E-3F0B-423A-BAAA-AFF7101EC613}";

// The nine table colours with their built-in values, in the order they are read.
struct ColourKey {
  const char* key;
  std::int32_t builtin;
};
inline constexpr ColourKey kColourKeys[] = {
    {"TitlePortfolioForeColor", 0}, {"TitlePortfolioBackColor", 12632256},
    {"CommonBackColor", 16711935},  {"CommonForeColor", 16776960},
    {"GroupForeColor", 16711680},   {"GroupBackColor", 16777215},
    {"TickerForeColorP", 0},        {"TickerForeColorM", 128},
    {"TotalForeColor", 255}};

class BodyRows;

class CPortfolio : public platform::automation::Object {
 public:
  CPortfolio();
  ~CPortfolio() override;
  const platform::automation::ClassInfo* GetClassInfo() const override;

  // ---- Properties (stored as given) ----
  std::string Path();  // library-wide
  void Path(const std::string& path);
  Variant ListPortfolioTransfer();
  void ListPortfolioTransfer(const Variant& list);
  std::string FirstPortfolio();
  void FirstPortfolio(const std::string& value);
  // The kind of deal under way (`DealKind`).
  std::int16_t PrimaryPut();
  void PrimaryPut(std::int16_t value);
  std::string Operation_LongShort();
  void Operation_LongShort(const std::string& value);
  std::string ActiveNameSheet();
  void ActiveNameSheet(const std::string& value);
  std::string ActiveNameWoorkbook();
  void ActiveNameWoorkbook(const std::string& value);
  // A value holding anything but a workbook is a type mismatch (13) and keeps the one before.
  Variant ThisWorkbookApplication();
  void ThisWorkbookApplication(const Variant& workbook);
  Variant ExcelApplication();
  void ExcelApplication(const Variant& application);

  // The nine colours (library-internal).
  std::int32_t TitlePortfolioForeColor() const { return colours_[0]; }
  std::int32_t TitlePortfolioBackColor() const { return colours_[1]; }
  std::int32_t CommonBackColor() const { return colours_[2]; }
  std::int32_t CommonForeColor() const { return colours_[3]; }
  std::int32_t GroupForeColor() const { return colours_[4]; }
  std::int32_t GroupBackColor() const { return colours_[5]; }
  std::int32_t TickerForeColorP() const { return colours_[6]; }
  std::int32_t TickerForeColorM() const { return colours_[7]; }
  std::int32_t TotalForeColor() const { return colours_[8]; }
  // By the key of `kColourKeys` (its index).
  std::int32_t Colour(std::size_t index) const { return colours_[index]; }
  void Colour(std::size_t index, std::int32_t value) { colours_[index] = value; }
  // The add-in workbook's name and "!", the prefix of its worksheet functions in formulas.
  std::string XLA_XLS();

  // ---- Workbook state (custom document properties, names compared ignoring case) ----
  // Silent: any failure gives "" or False, reported nowhere.
  std::string GetProperty(const std::string& myWorkbookName, const std::string& myName);
  bool SetProperty(const std::string& workbook, const std::string& name, const std::string& value);
  bool AddProperty(const std::string& workbook, const std::string& name, const std::string& value);
  bool DeleteProperty(const std::string& workbook, const std::string& name);
  // Every portfolio of every open workbook as "<workbook><separator><portfolio>", 1-based; Empty
  // when there is none.
  Variant ReturnMasNamePortfolio(const std::string& separator);
  // Whether the active workbook has a sheet (a chart sheet too) named PortfolioName or
  // PortfolioName_Transactions, ignoring case.
  bool FindSheet(const std::string& PortfolioName);

  // ---- Texts of the add-in workbook ----
  std::string TWP(const std::string& Id);
  // Message Id (cell E<Id>) with its markers replaced, OK only, titled "Holdivo"; False.
  bool myBreak(std::int16_t Id, const std::string& AdditionalInformation1 = {},
               const std::string& AdditionalInformation2 = {},
               const std::string& AdditionalInformation3 = {});
  // Message Id refusing a number that is too large for a deal: its text, then message 114's.
  bool myBreakTooLarge(std::int16_t Id, const std::string& AdditionalInformation1 = {});
  // The same as a Yes/No question (No the default): 6 or 7; Empty when aborted.
  Variant myBreakYesNo(std::int16_t Id, const std::string& AdditionalInformation1 = {},
                       const std::string& AdditionalInformation2 = {},
                       const std::string& AdditionalInformation3 = {});

  // ---- Ranges of a portfolio sheet and template copies ----
  // The rows between the title row and the total row, across the total row's columns.
  Ref<platform::host::Range> RangePortfolio(const std::string& workbook, const std::string& sheet);
  // The same with the total row.
  Ref<platform::host::Range> RangePortfolioTotal(const std::string& workbook, const std::string& sheet);
  // The same rows, columns StGroup to EndGroup (0: the first); the host orders the corners.
  Ref<platform::host::Range> RangePortfolioGroup(const std::string& myWorkbookName,
                                                 const std::string& mySheet, std::int32_t StGroup = 0,
                                                 std::int32_t EndGroup = 0);
  // The range's values as a 1-based array, in the host's cell order.
  Variant GetArrayMas(platform::host::Range& range);
  // Inserts a copy of a block of the template sheet "Portfolio" at `target` of the sheet,
  // shifting cells down; the sheet is active afterwards.
  void myCopyRange(const std::string& workbook, const std::string& sheet, const std::string& templateAddress,
                   const std::string& target);

  // ---- Creation and deletion ----
  // The create dialog; a confirmed dialog creates the portfolio in the active workbook. Empty.
  Variant ShowCreatePortfolio();
  // Builds the portfolio. Before writing anything it refuses a name whose sheet or journal
  // exists (message 9), a name `PortfolioNameUsable` refuses (message 29) and a sheet "Total"
  // that is the user's (message 9 naming it). Screen updating and alerts are off meanwhile and
  // come back however it ends.
  void CreatePortfolio(platform::host::Workbook& workbook, const std::string& name,
                       const std::string& commission, const std::string& balance, const std::string& currency,
                       const std::string& totalCurrency, const std::string& portfolioCurrency,
                       const std::string& totalAmount, const std::string& portfolioAmount);
  // Deletes the workbook's worksheets that are no portfolio or journal, hold nothing beyond an
  // empty A1, and carry no shape, chart or item read from their file.
  void DeleteSheetsWorkbook(platform::host::Workbook& workbook);
  // The portfolio picker over all open workbooks, question 85, then the portfolio's sheets,
  // Total block, names and state go. Host settings and the dialog come back on every way out.
  void DeletePortfolio();

  // ---- Defined names ----
  void InsertNameDefine(platform::host::Workbook& workbook, const std::string& sheet);
  void DeleteNameDefine(const std::string& workbook, const std::string& sheet);

  // ---- The sheet "Total" ----
  void CreateSheetTotal(const std::string& workbook);
  void AddInTotalPortfolioTotal(const std::string& workbook, const std::string& name,
                                const std::string& totalCurrency, const std::string& portfolioCurrency,
                                const std::string& totalAmount, const std::string& portfolioAmount);
  void ChangeTitle_Total(platform::host::Workbook& workbook, const std::string& name);
  void ChangeTitle_TotalAllPortfolio(platform::host::Workbook& workbook);
  // The summary row's D to L: the add-in's SumTotalTotal over the portfolio lines.
  void EditTotalTotal(platform::host::Workbook& workbook);

  // ---- Settings ----
  // The settings dialog, filled from the settings and the colours. Saved, it stores every value
  // (nothing at all when the decimal places are no number), takes the new colours and number
  // format and lays them, the panes, widths and zoom on every portfolio of the active workbook.
  // Cancel or the frame store nothing. Screen updating and the dialog's owner come back however
  // it ends; the dialog stays loaded.
  void SettingsHoldivo();
  // Paints the settings dialog's sample table: text and fill of the title rows, of the group
  // row, of the symbol row (its fill is also the holding and total rows'), the text of the
  // holding rows, of the short quantity and of the total row.
  void ForeColor_BackColor_frmSettings(std::int32_t TitlePortfolioForeColor,
                                       std::int32_t TitlePortfolioBackColor, std::int32_t CommonForeColor,
                                       std::int32_t CommonBackColor, std::int32_t GroupForeColor,
                                       std::int32_t GroupBackColor, std::int32_t TickerForeColorP,
                                       std::int32_t TickerForeColorM, std::int32_t TotalForeColor);

  // ---- Layout ----
  // The walks over every portfolio of a workbook stop at once when its count is empty or "0"
  // and end with the sheet that was active at the start.
  void PortfolioFontColor(platform::host::Range& range, std::int32_t colour);
  void PortfolioInteriorColor(platform::host::Range& range, std::int32_t colour);
  // The font of the last conditional format of each cell of the range: TickerForeColorM.
  void PortfolioFormatConditions(platform::host::Range& range);
  void AllPortfolio_FormatConditions(platform::host::Workbook& workbook);
  // Rows of the position table by their kind (group, symbol, holding), the value cells, the
  // lines of "Total" and the journal's deal rows (only when they reach below its first row).
  void Portfolio_color_Table(platform::host::Workbook& workbook, const std::string& sheet);
  void Portfolio_color_Table_Total(platform::host::Workbook& workbook);
  void AllPortfolio_color_Table(platform::host::Workbook& workbook);
  // The value cells ("M"), the rows below the titles ("") and the lines of "Total" ("M").
  void AllPortfolio_NumberFormat(platform::host::Workbook& workbook);
  // Number formats of a range's rows ("M": cash cells, "": position rows).
  void WorksheetNumberFormat(const std::string& workbook, const std::string& sheet,
                             const std::string& address, const std::string& kind);
  // Columns of every portfolio sheet, journal and "Total" fitted; a portfolio whose sheet is
  // gone stops the walk with message 113.
  void IncludeAutoFit(platform::host::Workbook& workbook);
  // The same walk, fitting only the sheets and journals of the portfolios named in `written`
  // and "Total": what a command that booked into those portfolios alone can have changed.
  void IncludeAutoFit(platform::host::Workbook& workbook, const std::vector<std::string>& written);
  // Panes frozen (or unfrozen) below and right of each sheet's title range; `freeze` converts
  // to a Boolean ("True", "False", "1", "0").
  void IncludeFreeze(const Variant& freeze, platform::host::Workbook& workbook);
  // The window zoom of the same sheets, as given (a number or its text).
  void IncludeAllZoom(const Variant& zoom, platform::host::Workbook& workbook);

  // ---- The journal ----
  // Appends a deal row to the journal of `mySheet`, sorts the journal and renews its sum.
  void AddTranzTable(const std::string& myWorkbookName, const std::string& mySheet, const Variant& myTikker,
                     const Variant& myDate, const Variant& myTime, const Variant& myNumber,
                     const Variant& myPrice, const Variant& myCommission, const Variant& myGroupName,
                     const Variant& myActive, const std::string& myBuySell, bool Ignore_CallPut = false);
  // The address (no dollar signs) of the sheet's last used cell; the active workbook and sheet
  // are the same afterwards.
  std::string GotoLastCell(const std::string& myWorkbookName, const std::string& mySheet,
                           const std::string& myAddress);
  // Whether the sheet is a portfolio sheet of the workbook (its state names it).
  bool thatSheetPortfolio(const std::string& myWorkbookName, const std::string& mySheet);

  // ---- Position rows: group, symbol and tranche rows between the title and the spacer row ----
  // Places a deal: the group row and the symbol row when missing, the tranche row, the order,
  // the recount, the three defaults and the journal row. An empty workbook, sheet, group,
  // symbol or asset kind, or a quantity, price, commission, date or time that is no number or
  // date, is refused through the trap before any row is inserted. A row the host does not insert
  // (a protected or full sheet) places nothing: the rows this call inserted are taken out again,
  // the user is told (message 116) and nothing is journalled. True when the deal was placed.
  bool AddLine(const std::string& myWorkbookName, const std::string& mySheet, const std::string& myLongShort,
               const std::string& myTikker, const Variant& myDate, const Variant& myNumber,
               const Variant& myPrice, const Variant& myCommission, const Variant& myTime,
               const std::string& myGroupName, const std::string& myActive, const Variant& myDividendDate,
               const std::string& myUnderlyineTicker, const Variant& myStrike,
               const std::string& myExperation, const std::string& myBuySell,
               const std::string& myPriceSource);
  void AddNewGroup(const std::string& myWorkbookName, const std::string& mySheet, const Variant& myGroupName);
  void AddNewGroupTikker(const std::string& myWorkbookName, const std::string& mySheet,
                         const Variant& myGroupName, const Variant& myTikker, const std::string& myActive,
                         const std::string& myUnderlyineTicker, const std::string& myExperation,
                         const std::string& myPriceSource);
  void AddNewTikker(const std::string& myWorkbookName, const std::string& mySheet,
                    const std::string& myLongShort, const Variant& myTikker, const Variant& myDate,
                    const Variant& myNumber, const Variant& myPrice, const Variant& myCommission,
                    const Variant& myTime, const Variant& myGroupName, const std::string& myActive,
                    const Variant& myDividendDate, const Variant& myStrike, const std::string& myPriceSource);
  // Look-ups over the position rows and the spacer row (names ignoring case).
  bool FindGroupSheet(const std::string& myWorkbookName, const std::string& mySheet,
                      const std::string& myGroup);
  bool FindTikkerSheet(const std::string& myWorkbookName, const std::string& mySheet,
                       const std::string& mySymbol, const std::string& myGroup, const std::string& myActive);
  // Column A of the group row, relative ("A9"); "" when there is none.
  std::string AddressGroup(const std::string& myWorkbookName, const std::string& mySheet,
                           const Variant& myGroup);
  // Column A of the block's last row; the spacer row's when the block is missing.
  Variant AddressGroupSymbol(const std::string& myWorkbookName, const std::string& mySheet,
                             const Variant& myGroup, const Variant& mySymbol, const std::string& myActive);
  // Groups by name; within a group (runs split where the name changes, case ignored) symbol,
  // asset kind, then marker and date; the spacer and total rows stay.
  void SortGroupSymbolTikker(const std::string& myWorkbookName, const std::string& mySheet);
  // The recount: symbol rows, group rows, the totals row, in this order. The symbol pass also
  // gives tranche rows stored with an old value formula (which counted 0 without a price) the
  // formula that counts them at their cost.
  void CountAll(const std::string& myWorkbookName, const std::string& mySheet);
  void EditTotalTikker(const std::string& myWorkbookName, const std::string& mySheet);
  void EditTotalGroup(const std::string& myWorkbookName, const std::string& mySheet);
  void EditTotalPortfolio(const std::string& myWorkbookName, const std::string& mySheet);
  // The body rows (from 1) a recount writes: the symbol rows of the blocks starting there, the
  // group rows whose group (with the row after it) reaches there, and the totals row; all rows
  // without a range.
  struct RecountRows {
    std::int32_t first = 0, last = 0;
    const BodyRows* keys = nullptr;  // the key columns, when read already
    // Where the walks of a recount of some rows may begin: the first body row the symbol pass
    // and the group pass would reach that can touch the rows (1: from the top).
    std::int32_t symbols_from = 1, groups_from = 1;
    bool All() const { return first == 0; }
    bool Covers(std::int32_t from, std::int32_t to) const { return All() || (from <= last && to >= first); }
  };
  // The recount after a deal is placed. While an import books its rows, the sheet's totals are
  // what a recount writes once its first booking was recounted whole (no pass failing, no
  // formula among what the passes read), so a booking placed in order then recounts the rows
  // of its block and its group alone, which leaves every cell as `CountAll` would. Otherwise,
  // and for a booking the sort placed, `CountAll`.
  void CountBooking(const std::string& myWorkbookName, const std::string& mySheet, const std::string& myGroup,
                    const std::string& mySymbol, const std::string& myActive, bool placedInOrder);
  // The span of an import's bookings (nested calls count once).
  void BeginImportBookings();
  void EndImportBookings();
  // After deal rows went: rows whose cost (K) reads as no number are deleted (an empty K stays),
  // then the groups left with their group row alone, then `CountAll`. Cells right of the
  // position columns stay where they are.
  void Delete_TikkerDate_Group_CountALL(std::string myWorkbookName, std::string mySheet);
  Variant DeleteTikkerDate_1(const std::string& myWorkbookName, const std::string& mySheet);
  // Nothing without a position row.
  Variant DeleteGroup_1(const std::string& myWorkbookName, const std::string& mySheet);
  // The sum of the absolute values of the cells that hold one (13 for a text).
  double SumABS(platform::host::Range& range);
  // Price weighted by |quantity| over the rows whose quantity is not empty; 0 without any.
  double AveragePrice(platform::host::Range& quantities, platform::host::Range& prices);

  // ---- Deals: cost, cash cells and the dialogs' questions ----
  // The deal's total (and, for an exercise or close, the total per unit) as single-precision
  // texts of the user's locale; "" where there is none.
  void CalculateCost(const std::string& mycmdBuy, const std::string& mytxtCommission,
                     const std::string& mytxtNumber, const std::string& myTxtPrice,
                     const std::string& mytxtStrike, const std::string& mycmbLongShort,
                     const std::string& mycmbActive, const std::string& mycmbExerciseCloseDerivate,
                     std::string& ReturnTotal, std::string& ReturnNewPrice);
  // Books a deal of the kind `PrimaryPut` into the cells IM, IG, E, OE and I of row 3. Every
  // number is converted before the first cell is written.
  void EditMoneyPortfolio(const std::string& myWorkbookName, const std::string& mySheet,
                          const std::string& myLongShort, const Variant& myNumber, const Variant& myPrice,
                          const Variant& myCommission, const std::string& myActive,
                          const std::string& myBuySell, const std::string& myExerciseCloseDerivate,
                          const std::string& myStrike);
  // The quantity held on a side, as the text of a double, on the active sheet.
  std::string QuantityTikker(const std::string& myLongShort, const std::string& myGroup,
                             const std::string& mySymbol, const std::string& myActive);
  // The quantity, price and source of a holding, and for derivative kinds its expiration, strike
  // and underlying (left as given otherwise). Always "".
  Variant QuantityTikkerPrice(const std::string& myWorkbookName, const std::string& mySheet,
                              const std::string& myLongShort, const std::string& myGroup,
                              const std::string& mySymbol, const std::string& myActive, float& myQuantity,
                              float& myPrice, std::string& myPriceSourceIn, Variant& myDTPExperationIn,
                              Variant& myStrikeIn, Variant& myUnderlyineTickerIn);
  // Empty, "Common" for a sheet without position rows, or the groups as a 1-based list.
  Variant Add_cmbGroupName(const std::string& myWorkbookName, const std::string& mySheet);
  // The symbols held in a group under an asset kind on a side (with its current-holding twin).
  Variant Add_cmbTikker(const std::string& myWorkbookName, const std::string& mySheet,
                        const std::string& myLongShort, const std::string& myActive,
                        const std::string& myGroup);
  // The symbols held under an asset kind in any group, on either side.
  Variant Add_cmbTikkerLongShort(const std::string& myWorkbookName, const std::string& mySheet,
                                 const std::string& myActive);
  // Entry Id + 1 of `ListPortfolioTransfer` ("<workbook><tab><sheet>"); outputs kept without a list.
  void Get_PortfolioWorkbookName_Sheet(std::int32_t Id, std::string& myWorkbookName, std::string& mySheet);
  void GetCurrencyPortfolio(std::int32_t Id, std::string& myCurrencyPortfolio, float& myCrossCurs,
                            float& myCommission);
  void Change_Combobox_GroupName(std::int32_t Id, platform::ui::ComboBox& cmbGroupName);
  // Amount A over amount B of the portfolio's block on the sheet "Total"; 0 when unreadable.
  void Get_CrossCurs(const std::string& myWorkbookName, const std::string& mySheet, float& myCrossCurs);

  // ---- Totals' neighbours: holding look-ups and market-data request lists ----
  // The holding's symbol row (group, kind and symbol ignoring case, C "1"): its expiration (D),
  // underlying (G) and price source (Q), and the strike of its first tranche row (G; Empty
  // without one). No match, or an empty group, kind or symbol, leaves the outputs as given.
  // Always Empty.
  Variant ReturnExperationStrike_UnderlyineTicker(const std::string& myWorkbookName,
                                                  const std::string& mySheet, const std::string& myGroup,
                                                  const std::string& myActive, const std::string& mySymbol,
                                                  Variant& myExperation, Variant& myStrike,
                                                  Variant& myUnderlyineTicker, Variant& myPriceSource);
  // The holding's price source as text ("" for an empty Q); the text of X2 when none matches.
  std::string Return_PriceSource(const std::string& myWorkbookName, const std::string& mySheet,
                                 const std::string& myGroup, const std::string& myActive,
                                 const std::string& mySymbol);
  // The request tables of the active portfolio sheet for the other add-ins: the symbol rows of
  // kind J2 as 1..n by 9 records (symbol, six empty texts, the historical source, "") into
  // `varMassivon2`, those of the option kinds J3 and J4 as 1..m by 5 (underlying, symbol, "",
  // "", source) into `varStrikivo2`; a table without rows leaves its argument as given. Message
  // 28 off a portfolio sheet, 46 for a selection outside the position rows. Always Empty.
  Variant HistoricalData(Variant& varStrikivo2, Variant& varMassivon2);
  // The option tranche rows (kinds J3, J4 exactly) with a source other than X2, as 1..4 by 1..k:
  // source, underlying (the symbol row above), symbol, kind; Empty without any.
  Variant Add_masOptions(const std::string& myWorkbookName, const std::string& mySheet);
  // The tranche rows of kind J2 (case ignored) as 1..d by 7: group, symbol, date (D), quantity,
  // the relative address of D, kind, the dividend source of the run; the number 0 without any.
  Variant CreateMasDividends(const std::string& myWorkbookName, const std::string& mySheet);
  // ---- Updating prices, option quotes and dividends of every portfolio ----
  // The last prices and option quotes of every portfolio of the active workbook, in the update
  // window; message 58 naming the workbook when it holds no portfolio. Auto-fit (`chbAutoFit`),
  // the sheet active before and screen updating come back afterwards.
  void UpdateAllPortfolio();
  // The dividend-source dialog, then the dividends of every portfolio in the update window; a
  // dialog closed otherwise than by OK, or the no-source text chosen, changes nothing.
  void UpdateAllDividends();
  // The update window run in a mode ("T" or "D") with screen updating off; then auto-fit and
  // the sheet that was active (library-internal).
  void RunUpdateWindow(const std::string& mode);
  // ---- Export and import through the exchange sheet ----
  // The exchange sheet: a title row A1:L1 (a copy of the template's A19:L19) and one row per
  // holding from row 2: group, symbol, date and time, holding date, side, asset kind, quantity,
  // price, underlying, strike, expiration, price source.
  // Writes the holdings of the active portfolio sheet, as values, into the first sheet of a new
  // workbook, left open and unsaved; message 28 and no new workbook when the active sheet is no
  // portfolio sheet. Screen updating comes back however it ends.
  void ExportPortfolio();
  // Checks the active sheet as an exchange sheet and books each row into a portfolio chosen in
  // the picker (any open workbook) as a current holding with commission 0. Nothing is booked
  // unless every check passes; a replay aborted at the trap keeps the rows booked before.
  // Screen updating and the picker's owner come back however it ends; the picker is unloaded.
  void ImportPortfolio();
  // The title row against the template: message 65 naming the rightmost differing title.
  bool VerifyImportSheet(const std::string& myWorkbookName, const std::string& mySheet);
  // Every data row, in order, stopping at the first fault with its message (66, 68 to 82) and
  // the sheet row.
  bool VerifyImportSheetData(const std::string& myWorkbookName, const std::string& mySheet);
  // Books every row through `AddLine` and `EditMoneyPortfolio` under `PrimaryPut` 1; False when
  // the trap aborted a row (the rows before stay booked).
  bool ImportData(const std::string& mySourceWorkbook, const std::string& mySourceSheet,
                  const std::string& myWorkbookName, const std::string& myPortfolio);
  // ---- Undoing tranches and splitting a symbol ----
  // Takes the tranche rows selected on the active portfolio sheet back: each tranche's opening
  // journal row is found and shown for confirmation; after OK the journal rows, the cash effect
  // and the tranche rows (and a symbol row left without tranches) go, the rest is tidied and
  // recounted. A selection of several areas or none in the position rows (E46), a selected row
  // without group or symbol (E47), a symbol row (E48) or a tranche without its opening row (E49,
  // E51 after a dividend of the tranche) changes nothing. Screen updating, the window's owner
  // and its load state come back however the command ends.
  void DeleteSymbolTransaction();
  // The journal rows ("A12:I12") that opened the tranches of `myValues` (a 1-based flat list,
  // `myCount` values a tranche: A to J of its row), one distinct row per tranche in order; Empty
  // after message E49 or E51 for the first tranche without one. The journal sheet is active
  // afterwards.
  Variant CheckMasTransactions(platform::host::Workbook& myWorkbook, const std::string& mySheet,
                               const Variant& myValues, std::int32_t myCount);
  // Whether the two ranges (resolved on the active sheet unless they name one) share a cell.
  bool RangeIntersect(const std::string& myRange1, const std::string& myRange2);
  // The split dialog over the active portfolio sheet; Run rewrites the symbol's tranche rows,
  // recounts, stores the kind, books a kept rest and journals each tranche. Screen updating, the
  // dialog's owner and its load state come back however the command ends.
  void PortfolioSplit();
  // The tranches of `mySymbol` under the kind `myActive` (exact texts) in every group: fields 1
  // to 8 (group, |quantity|, price, cost, new quantity, new price, new cost, "$row:$row") by
  // tranche, both indexes from 1; Empty without a name or a tranche. A ratio with 0 gives new
  // quantities, prices and costs of 0.
  Variant tblForSplit(const std::string& myWorkbookName, const std::string& mySheet,
                      const std::string& myActive, const std::string& mySymbol, std::int32_t mySplit1,
                      std::int32_t mySplit2);
  // The kept rest of a split into E (lowered; text of G2), OE (lowered; G3) or I (raised; G4).
  void EditMoneyPortfolioSplit(const std::string& myWorkbookName, const std::string& mySheet,
                               const std::string& mySumRest, const std::string& myRest);
  // Rewrites the tranche rows of a split table (fields 3 new quantity, 4 new price, 5 the row,
  // 6 the kind by tranche): H keeps its sign, I the new price, K the new cost with the row's
  // commission; nothing else of the row changes.
  void EditPortfolioTikker(const std::string& myWorkbookName, const std::string& mySheet,
                           const Variant& myTable);
  // ---- Deal commands: the deal dialog's deals, closing tranches first in, first out, and transfers ----
  // The host's commands on the active sheet, which must be a portfolio sheet (message 28). Each
  // fills the deal dialog, shows it and books only when it was confirmed; screen updating, the
  // dialog's owner and its load state come back however the command ends.
  void Buy();
  void Sell();
  void SellShort();
  void BuyToCover();
  void LongShort();
  void Excercise_CloseDerivate();
  // Money or a holding from one portfolio of any open workbook into another (or the same).
  void Transfer();
  // The tranche rows of a side of a block, top (oldest) first: (1, k) the signed quantity,
  // (2, k) the row's address across the title row's width. Empty when the group, kind or symbol
  // is ""; no elements when no row qualifies.
  Variant ReturnMasAddressTikker(const std::string& myWorkbookName, const std::string& mySheet,
                                 const std::string& myGroup, const std::string& myActive,
                                 const std::string& mySymbol, const std::string& myLongShort);
  // Takes `mytxtNumber` units off the side's tranches, oldest first: used-up rows go, the
  // tranche where the number ends keeps the rest (quantity and cost), the symbol row goes with
  // the block's last tranche. The quantity held is the tranches' own sum (the caption handed in
  // is not trusted); a number equal to it within a 7-digit caption's rounding closes the side
  // whole. A number of 0 or below, or above the holding, changes nothing. Rows only: no cash,
  // no journal, no recount.
  void SellToStockTable(const std::string& myWorkbookName, const std::string& mySheet,
                        const std::string& myGroupName, const std::string& myActive,
                        const std::string& myTikker, const std::string& myLongShort,
                        const std::string& mytxtAvailable, const std::string& mytxtNumber,
                        const std::string& myTxtPrice, const std::string& mytxtCommission);
  // The deal driver and the bookings of a confirmed deal dialog (library-internal).
  void Buy_SellShort(const std::string& operation, const std::string& side, std::int16_t kind);
  void Buy_SellShort_Primary(const std::string& operation, const std::string& side, std::int16_t kind,
                             const std::string& myWorkbookName, const std::string& mySheet,
                             const std::string& group, const std::string& symbol);
  void Sell_BuyToCover(std::string side, std::int16_t kind, const std::string& myWorkbookName,
                       const std::string& mySheet, const std::string& operation, const std::string& group,
                       const std::string& symbol);
  void Excercise_CloseDerivateTable(const std::string& myWorkbookName, const std::string& mySheet,
                                    const std::string& group, const std::string& symbol);
  // Books the confirmed transfer dialog. Every check (kinds, the source's tranches and the
  // number, what the destination's position needs, numbers that convert) comes before the
  // first booking.
  void RunTransfer();

  // ---- The converter from format 1 ----
  // Into the active workbook, which must hold no portfolio yet (message 101): the converter
  // dialog, then a portfolio of the chosen name with the old file's cash settings and its
  // journal's purchases, then its sales, booked again. The old file is read in a second,
  // invisible host instance, released however the conversion ends. Empty.
  Variant ShowConverterFromPrt1IntoPrt2();

 private:
  void RunConverter(platform::host::Workbook& target, std::string path, std::string name,
                    std::string currency);
  // The value of the range a reference names in the instance's active workbook, moved down
  // `rows` rows; Empty when it does not resolve. Neither reports a failure.
  Variant ValueAddres(platform::host::Application& instance, std::string reference);
  Variant ValueAddresTransaction(platform::host::Application& instance, std::string reference,
                                 std::int32_t rows);
  // One row of the old journal in a pass: booked, skipped, or refused before its first booking.
  void ReplayPurchase(const std::string& book, const std::string& name, const Variant& row);
  void ReplaySale(const std::string& book, const std::string& name, const Variant& row);

 public:
  // ---- The host objects, 91 when not set ----
  platform::host::Application& App();
  platform::host::Workbook& AddinWorkbook();
  platform::host::Worksheet& Parameters();
  platform::host::Workbook& WorkbookNamed(const std::string& name);

 private:
  void LoadColours();
  void Recount(const std::string& myWorkbookName, const std::string& mySheet, RecountRows rows);
  void TotalTikker(const std::string& myWorkbookName, const std::string& mySheet, RecountRows only);
  void TotalGroup(const std::string& myWorkbookName, const std::string& mySheet, RecountRows only);
  void TotalPortfolio(const std::string& myWorkbookName, const std::string& mySheet, RecountRows only);
  // Whether the sheet's totals cells hold nothing the passes read but constants and the sums
  // the symbol pass writes.
  bool TotalsReadConstants(const std::string& myWorkbookName, const std::string& mySheet);

  Ref<platform::host::Application> app_;
  Ref<platform::host::Workbook> this_workbook_;
  std::string active_workbook_;
  std::string active_sheet_;
  std::string operation_;
  std::int16_t primary_put_ = 0;
  std::int32_t colours_[9] = {};
  std::string first_portfolio_;
  Variant list_transfer_;
  // The passes of the current recount that ran to their end.
  int passes_done_ = 0;
  // An import under way, and the sheet whose totals its last recount left whole.
  int import_depth_ = 0;
  std::string import_counted_book_;
  std::string import_counted_sheet_;
};

// Registers Hdvo4.CPortfolio, and Hdvo4.ClSources with it.
void RegisterClasses(platform::automation::ClassRegistry& registry);
// Registers Hdvo4.ClSources (update/cl_sources.cpp).
void RegisterClSources(platform::automation::ClassRegistry& registry);

}  // namespace hdvo

// The member table of CPortfolio, in the slot order of its interface `_CPortfolio`: every
// member has the DISPID of its slot (properties 0x68030000, methods 0x60030000, plus the slot),
// so members added later take the slots reserved for them here.
#include <string>

#include "hdvo/cportfolio.h"
#include "platform/automation/accessors.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Args;
using pa::P;

namespace {

// The slots of `_CPortfolio`, in order.
enum Slot : std::int32_t {
  // The position is the number: kPath is 0, kRangePortfolioGroup 9 and the last entry 51.
  // Inserting, removing or moving an entry changes the DISPID of those after it and breaks clients
  // that were bound to the old numbers.
  kPath,
  kListPortfolioTransfer,
  kFirstPortfolio,
  kPrimaryPut,
  kOperation_LongShort,
  kActiveNameSheet,
  kActiveNameWoorkbook,
  kThisWorkbookApplication,
  kExcelApplication,
  kRangePortfolioGroup,
  kShowCreatePortfolio,
  kFindSheet,
  kGetProperty,
  kmyBreak,
  kmyBreakYesNo,
  kTWP,
  kSettingsHoldivo,
  kBuy,
  kSell,
  kSellShort,
  kBuyToCover,
  kLongShort,
  kExcercise_CloseDerivate,
  kPortfolioSplit,
  kTransfer,
  kAdd_cmbTikker,
  kAdd_cmbTikkerLongShort,
  kQuantityTikker,
  kQuantityTikkerPrice,
  kEditTotalGroup,
  kAddTranzTable,
  kSellToStockTable,
  kReturnMasAddressTikker,
  kDeletePortfolio,
  kDeleteSymbolTransaction,
  kHistoricalData,
  kExportPortfolio,
  kImportPortfolio,
  kUpdateAllPortfolio,
  kUpdateAllDividends,
  kAdd_masOptions,
  kCreateMasDividends,
  kReturnExperationStrike_UnderlyineTicker,
  kReturn_PriceSource,
  kForeColor_BackColor_frmSettings,
  kCalculateCost,
  kEditMoneyPortfolio,
  kGetCurrencyPortfolio,
  // Holds its place in the numbering; without it the three slots that follow would each move down
  // by one.
  kChange_Combobox_GroupName,
  kGet_PortfolioWorkbookName_Sheet,
  ktblForSplit,
  kShowConverterFromPrt1IntoPrt2,
};

// The base and the slot are added, so kFirstPortfolio, slot 2, becomes 0x68030002.
constexpr std::int32_t Prop(Slot slot) { return 0x68030000 + slot; }
// Methods use the other base but share the one run of slots: RangePortfolioGroup, slot 9, becomes
// 0x60030009 rather than starting again from 0.
constexpr std::int32_t Method(Slot slot) { return 0x60030000 + slot; }

// An omitted argument becomes an empty string, so the member called cannot tell it from an empty
// one that was passed.
std::string Text(Args& a, std::size_t i) { return a.IsMissing(i) ? std::string() : pa::CStr(a[i]); }
// An omitted argument becomes an empty Variant, so the member called does not meet the missing
// marker. Anything else keeps its own type, unlike with Text.
Variant Value(Args& a, std::size_t i) { return a.IsMissing(i) ? Variant() : a[i]; }

// NOLINTNEXTLINE(readability-function-size): the member table, one row a member
pa::ClassInfo MakeInfo() {
  pa::ClassInfo::Builder<CPortfolio> b("CPortfolio");
  b.ProgId(kCPortfolioProgId).Clsid(kCPortfolioClsid).Iid(kCPortfolioIid);
  pa::Property(b, MARKETBOOK_ACCESSORS(CPortfolio, Path), Prop(kPath));
  pa::Property(b, MARKETBOOK_ACCESSORS(CPortfolio, ListPortfolioTransfer), Prop(kListPortfolioTransfer));
  pa::Property(b, MARKETBOOK_ACCESSORS(CPortfolio, FirstPortfolio), Prop(kFirstPortfolio));
  pa::Property(b, MARKETBOOK_ACCESSORS(CPortfolio, PrimaryPut), Prop(kPrimaryPut));
  pa::Property(b, MARKETBOOK_ACCESSORS(CPortfolio, Operation_LongShort), Prop(kOperation_LongShort));
  pa::Property(b, MARKETBOOK_ACCESSORS(CPortfolio, ActiveNameSheet), Prop(kActiveNameSheet));
  pa::Property(b, MARKETBOOK_ACCESSORS(CPortfolio, ActiveNameWoorkbook), Prop(kActiveNameWoorkbook));
  pa::ObjectProperty(b, MARKETBOOK_ACCESSORS(CPortfolio, ThisWorkbookApplication),
                     Prop(kThisWorkbookApplication));
  pa::ObjectProperty(b, MARKETBOOK_ACCESSORS(CPortfolio, ExcelApplication), Prop(kExcelApplication));
  b.Method("RangePortfolioGroup", Method(kRangePortfolioGroup),
           {P("myWorkbookName"), P("mySheet"), P("StGroup").Opt(), P("EndGroup").Opt()},
           [](CPortfolio& o, Args& a) {
             // The two group bounds may be left out and are then passed as 0. The sheet and
             // workbook names go through Text, so they arrive as strings whatever the caller
             // passed.
             Ref<ph::Range> range =
                 o.RangePortfolioGroup(Text(a, 0), Text(a, 1), a.IsMissing(2) ? 0 : pa::CLng(a[2]),
                                       a.IsMissing(3) ? 0 : pa::CLng(a[3]));
             // A null range becomes Nothing, an object value that a script can test with Is
             // Nothing, instead of a Variant around a null reference.
             return range ? Variant(range) : Variant::Nothing();
           });
  b.Method("ShowCreatePortfolio", Method(kShowCreatePortfolio),
           [](CPortfolio& o) { return o.ShowCreatePortfolio(); });
  b.Method("FindSheet", Method(kFindSheet), {P("PortfolioName")},
           [](CPortfolio& o, Args& a) { return o.FindSheet(Text(a, 0)); });
  b.Method("GetProperty", Method(kGetProperty), {P("myWorkbookName"), P("myName")},
           [](CPortfolio& o, Args& a) { return o.GetProperty(Text(a, 0), Text(a, 1)); });
  // Shared by the two message methods so that their parameters stay alike. The list's elements
  // live as long as this local, which covers both rows.
  const std::initializer_list<pa::ParamInfo> message_params = {P("Id"), P("AdditionalInformation1").Opt(),
                                                               P("AdditionalInformation2").Opt(),
                                                               P("AdditionalInformation3").Opt()};
  // Id is required and converted without a test for a missing value. The three additions are
  // optional and arrive as empty strings when left out.
  b.Method("myBreak", Method(kmyBreak), message_params, [](CPortfolio& o, Args& a) {
    return o.myBreak(pa::CInt(a[0]), Text(a, 1), Text(a, 2), Text(a, 3));
  });
  b.Method("myBreakYesNo", Method(kmyBreakYesNo), message_params, [](CPortfolio& o, Args& a) {
    return o.myBreakYesNo(pa::CInt(a[0]), Text(a, 1), Text(a, 2), Text(a, 3));
  });
  b.Method("TWP", Method(kTWP), {P("Id")}, [](CPortfolio& o, Args& a) { return o.TWP(Text(a, 0)); });
  b.Method("SettingsHoldivo", Method(kSettingsHoldivo), [](CPortfolio& o) { o.SettingsHoldivo(); });
  b.Method("AddTranzTable", Method(kAddTranzTable),
           {P("myWorkbookName"), P("mySheet"), P("myTikker"), P("myDate"), P("myTime"), P("myNumber"),
            P("myPrice"), P("myCommission"), P("myGroupName"), P("myActive"), P("myBuySell"),
            P("Ignore_CallPut").Opt()},
           [](CPortfolio& o, Args& a) {
             // The names and the buy or sell word are turned into text, while the symbol, date,
             // time, amounts, group and active flag stay Variants, so dates and numbers reach the
             // method in the type the caller used. An omitted Ignore_CallPut counts as false.
             o.AddTranzTable(Text(a, 0), Text(a, 1), Value(a, 2), Value(a, 3), Value(a, 4), Value(a, 5),
                             Value(a, 6), Value(a, 7), Value(a, 8), Value(a, 9), Text(a, 10),
                             a.IsMissing(11) ? false : pa::CBool(a[11]));
           });
  b.Method("Add_cmbTikker", Method(kAdd_cmbTikker),
           {P("myWorkbookName"), P("mySheet"), P("myLongShort"), P("myActive"), P("myGroup")},
           [](CPortfolio& o, Args& a) {
             return o.Add_cmbTikker(Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3), Text(a, 4));
           });
  b.Method("Add_cmbTikkerLongShort", Method(kAdd_cmbTikkerLongShort),
           {P("myWorkbookName"), P("mySheet"), P("myActive")}, [](CPortfolio& o, Args& a) {
             return o.Add_cmbTikkerLongShort(Text(a, 0), Text(a, 1), Text(a, 2));
           });
  b.Method("QuantityTikker", Method(kQuantityTikker),
           {P("myLongShort"), P("myGroup"), P("mySymbol"), P("myActive")}, [](CPortfolio& o, Args& a) {
             // The order is long or short, group, symbol, active. ReturnMasAddressTikker takes the
             // same four as group, active, symbol, long or short. All are strings, so the compiler
             // does not notice a swap.
             return o.QuantityTikker(Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3));
           });
  b.Method("QuantityTikkerPrice", Method(kQuantityTikkerPrice),
           {P("myWorkbookName"), P("mySheet"), P("myLongShort"), P("myGroup"), P("mySymbol"), P("myActive"),
            P("myQuantity"), P("myPrice"), P("myPriceSourceIn"), P("myDTPExperationIn"), P("myStrikeIn"),
            P("myUnderlyineTickerIn")},
           [](CPortfolio& o, Args& a) {
             // Both missing and empty count as 0 here. The test comes before the conversion, so
             // CSng is only asked to convert a value that is there.
             float quantity = a.IsMissing(6) || a[6].IsEmpty() ? 0.0f : pa::CSng(a[6]);
             float price = a.IsMissing(7) || a[7].IsEmpty() ? 0.0f : pa::CSng(a[7]);
             std::string source = Text(a, 8);
             Variant expiration = Value(a, 9), strike = Value(a, 10), underlying = Value(a, 11);
             // The result is kept in a local because the changed arguments still have to be
             // written back after the call. If the call throws, none of them is written and the
             // caller's values stay as they were.
             Variant result =
                 o.QuantityTikkerPrice(Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3), Text(a, 4), Text(a, 5),
                                       quantity, price, source, expiration, strike, underlying);
             // Six arguments are also outputs and go back by position, 6 to 11. Quantity and price
             // return as floats whatever type came in: a quantity passed as the text "12" comes
             // back as the number 12. None of these parameters is optional, so the writes are not
             // guarded.
             a[6] = Variant(quantity);
             a[7] = Variant(price);
             a[8] = Variant(source);
             a[9] = expiration;
             a[10] = strike;
             a[11] = underlying;
             return result;
           });
  b.Method("EditTotalGroup", Method(kEditTotalGroup), {P("myWorkbookName"), P("mySheet")},
           [](CPortfolio& o, Args& a) { o.EditTotalGroup(Text(a, 0), Text(a, 1)); });
  b.Method("CalculateCost", Method(kCalculateCost),
           {P("mycmdBuy"), P("mytxtCommission"), P("mytxtNumber"), P("myTxtPrice"), P("mytxtStrike"),
            P("mycmbLongShort"), P("mycmbActive"), P("mycmbExerciseCloseDerivate"), P("ReturnTotal"),
            P("ReturnNewPrice")},
           [](CPortfolio& o, Args& a) {
             // The last two arguments are outputs held as text. They start from what the caller
             // passed, so a value the method leaves alone is handed back unchanged, though now as
             // a string.
             std::string total = Text(a, 8), per_unit = Text(a, 9);
             o.CalculateCost(Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3), Text(a, 4), Text(a, 5),
                             Text(a, 6), Text(a, 7), total, per_unit);
             a[8] = Variant(total);
             a[9] = Variant(per_unit);
           });
  b.Method("EditMoneyPortfolio", Method(kEditMoneyPortfolio),
           {P("myWorkbookName"), P("mySheet"), P("myLongShort"), P("myNumber"), P("myPrice"),
            P("myCommission"), P("myActive"), P("myBuySell"), P("myExerciseCloseDerivate"), P("myStrike")},
           [](CPortfolio& o, Args& a) {
             // Number, price and commission stay Variants, but the strike is passed as text, so
             // the last argument must use Text and not Value.
             o.EditMoneyPortfolio(Text(a, 0), Text(a, 1), Text(a, 2), Value(a, 3), Value(a, 4), Value(a, 5),
                                  Text(a, 6), Text(a, 7), Text(a, 8), Text(a, 9));
           });
  b.Method("GetCurrencyPortfolio", Method(kGetCurrencyPortfolio),
           {P("Id"), P("myCurrencyPortfolio"), P("myCrossCurs"), P("myCommission")},
           [](CPortfolio& o, Args& a) {
             // Id selects by number and is only read. The other three go in and out: the currency
             // as text, the rate and the commission as floats, with 0 standing in for a missing or
             // empty one.
             std::string currency = Text(a, 1);
             float cross = a.IsMissing(2) || a[2].IsEmpty() ? 0.0f : pa::CSng(a[2]);
             float commission = a.IsMissing(3) || a[3].IsEmpty() ? 0.0f : pa::CSng(a[3]);
             o.GetCurrencyPortfolio(pa::CLng(a[0]), currency, cross, commission);
             a[1] = Variant(currency);
             a[2] = Variant(cross);
             a[3] = Variant(commission);
           });
  b.Method("Get_PortfolioWorkbookName_Sheet", Method(kGet_PortfolioWorkbookName_Sheet),
           {P("Id"), P("myWorkbookName"), P("mySheet")}, [](CPortfolio& o, Args& a) {
             // Works like the currency row above: both names go in as text and are written back
             // after the call, even if the method did not change them.
             std::string workbook = Text(a, 1), sheet = Text(a, 2);
             o.Get_PortfolioWorkbookName_Sheet(pa::CLng(a[0]), workbook, sheet);
             a[1] = Variant(workbook);
             a[2] = Variant(sheet);
           });
  // These commands take no arguments, and their lambdas return nothing, so a caller gets no result
  // from them. A lambda that should pass a result on needs its return, as in ShowCreatePortfolio.
  b.Method("Buy", Method(kBuy), [](CPortfolio& o) { o.Buy(); });
  b.Method("Sell", Method(kSell), [](CPortfolio& o) { o.Sell(); });
  b.Method("SellShort", Method(kSellShort), [](CPortfolio& o) { o.SellShort(); });
  b.Method("BuyToCover", Method(kBuyToCover), [](CPortfolio& o) { o.BuyToCover(); });
  b.Method("LongShort", Method(kLongShort), [](CPortfolio& o) { o.LongShort(); });
  b.Method("Excercise_CloseDerivate", Method(kExcercise_CloseDerivate),
           [](CPortfolio& o) { o.Excercise_CloseDerivate(); });
  b.Method("Transfer", Method(kTransfer), [](CPortfolio& o) { o.Transfer(); });
  b.Method("SellToStockTable", Method(kSellToStockTable),
           {P("myWorkbookName"), P("mySheet"), P("myGroupName"), P("myActive"), P("myTikker"),
            P("myLongShort"), P("mytxtAvailable"), P("mytxtNumber"), P("myTxtPrice"), P("mytxtCommission")},
           [](CPortfolio& o, Args& a) {
             // All ten arguments are passed as text, including the quantities, price and
             // commission, so turning them into numbers is left to the method.
             o.SellToStockTable(Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3), Text(a, 4), Text(a, 5),
                                Text(a, 6), Text(a, 7), Text(a, 8), Text(a, 9));
           });
  b.Method("ReturnMasAddressTikker", Method(kReturnMasAddressTikker),
           {P("myWorkbookName"), P("mySheet"), P("myGroup"), P("myActive"), P("mySymbol"), P("myLongShort")},
           [](CPortfolio& o, Args& a) {
             return o.ReturnMasAddressTikker(Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3), Text(a, 4),
                                             Text(a, 5));
           });
  b.Method("DeletePortfolio", Method(kDeletePortfolio), [](CPortfolio& o) { o.DeletePortfolio(); });
  b.Method("ExportPortfolio", Method(kExportPortfolio), [](CPortfolio& o) { o.ExportPortfolio(); });
  b.Method("ImportPortfolio", Method(kImportPortfolio), [](CPortfolio& o) { o.ImportPortfolio(); });
  b.Method("DeleteSymbolTransaction", Method(kDeleteSymbolTransaction),
           [](CPortfolio& o) { o.DeleteSymbolTransaction(); });
  b.Method("PortfolioSplit", Method(kPortfolioSplit), [](CPortfolio& o) { o.PortfolioSplit(); });
  b.Method("tblForSplit", Method(ktblForSplit),
           {P("myWorkbookName"), P("mySheet"), P("myActive"), P("mySymbol"), P("mySplit1"), P("mySplit2")},
           [](CPortfolio& o, Args& a) {
             // The two split figures are required and become whole numbers before the call; a
             // value that cannot be converted fails here and the method is not entered.
             return o.tblForSplit(Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3), pa::CLng(a[4]),
                                  pa::CLng(a[5]));
           });
  b.Method("ForeColor_BackColor_frmSettings", Method(kForeColor_BackColor_frmSettings),
           {P("TitlePortfolioForeColor"), P("TitlePortfolioBackColor"), P("CommonForeColor"),
            P("CommonBackColor"), P("GroupForeColor"), P("GroupBackColor"), P("TickerForeColorP"),
            P("TickerForeColorM"), P("TotalForeColor")},
           [](CPortfolio& o, Args& a) {
             // Nine numbers of one type, matched only by position: foreground before background
             // for title, common and group, then the two ticker colours and the total. A swapped
             // pair would compile and merely show the wrong colours.
             o.ForeColor_BackColor_frmSettings(pa::CLng(a[0]), pa::CLng(a[1]), pa::CLng(a[2]), pa::CLng(a[3]),
                                               pa::CLng(a[4]), pa::CLng(a[5]), pa::CLng(a[6]), pa::CLng(a[7]),
                                               pa::CLng(a[8]));
           });
  // The request lists and the holding look-ups.
  b.Method("HistoricalData", Method(kHistoricalData), {P("varStrikivo2"), P("varMassivon2")},
           [](CPortfolio& o, Args& a) {
             // Both arguments are in and out. The method works on these locals, and each is
             // written back only if the caller passed that argument, since an omitted one has no
             // variable to receive it.
             Variant options = Value(a, 0), quotes = Value(a, 1);
             Variant result = o.HistoricalData(options, quotes);
             if (!a.IsMissing(0)) a[0] = options;
             if (!a.IsMissing(1)) a[1] = quotes;
             return result;
           });
  b.Method("UpdateAllPortfolio", Method(kUpdateAllPortfolio), [](CPortfolio& o) { o.UpdateAllPortfolio(); });
  b.Method("UpdateAllDividends", Method(kUpdateAllDividends), [](CPortfolio& o) { o.UpdateAllDividends(); });
  b.Method("Add_masOptions", Method(kAdd_masOptions), {P("myWorkbookName"), P("mySheet")},
           [](CPortfolio& o, Args& a) { return o.Add_masOptions(Text(a, 0), Text(a, 1)); });
  b.Method("CreateMasDividends", Method(kCreateMasDividends), {P("myWorkbookName"), P("mySheet")},
           [](CPortfolio& o, Args& a) { return o.CreateMasDividends(Text(a, 0), Text(a, 1)); });
  b.Method("ReturnExperationStrike_UnderlyineTicker", Method(kReturnExperationStrike_UnderlyineTicker),
           {P("myWorkbookName"), P("mySheet"), P("myGroup"), P("myActive"), P("mySymbol"), P("myExperation"),
            P("myStrike"), P("myUnderlyineTicker"), P("myPriceSource")},
           [](CPortfolio& o, Args& a) {
             // These four are inputs and outputs as Variants, so a date or number is not turned
             // into text on the way in or out. The five before them are only read.
             Variant expiration = Value(a, 5), strike = Value(a, 6), underlying = Value(a, 7),
                     source = Value(a, 8);
             Variant result = o.ReturnExperationStrike_UnderlyineTicker(Text(a, 0), Text(a, 1), Text(a, 2),
                                                                        Text(a, 3), Text(a, 4), expiration,
                                                                        strike, underlying, source);
             // The order must follow parameters 5 to 8, because the loop pairs them by index: i =
             // 0 writes the expiration to argument 5 and i = 3 the source to argument 8. Arguments
             // that were omitted are skipped.
             const Variant* outputs[] = {&expiration, &strike, &underlying, &source};
             for (std::size_t i = 0; i < 4; ++i)
               if (!a.IsMissing(5 + i)) a[5 + i] = *outputs[i];
             return result;
           });
  b.Method("Return_PriceSource", Method(kReturn_PriceSource),
           {P("myWorkbookName"), P("mySheet"), P("myGroup"), P("myActive"), P("mySymbol")},
           [](CPortfolio& o, Args& a) {
             return o.Return_PriceSource(Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3), Text(a, 4));
           });
  b.Method("ShowConverterFromPrt1IntoPrt2", Method(kShowConverterFromPrt1IntoPrt2),
           [](CPortfolio& o) { return o.ShowConverterFromPrt1IntoPrt2(); });
  return b.Build();
}

}  // namespace

const pa::ClassInfo* CPortfolio::GetClassInfo() const {
  // Built once, at the first call, and kept for the life of the process, so the returned pointer
  // stays valid. RegisterClasses builds a table of its own with the same content, so the two must
  // not be compared by address.
  static const pa::ClassInfo info = MakeInfo();
  return &info;
}

void RegisterClasses(pa::ClassRegistry& registry) {
  // Static, so it is still there if the registry refers to it after this function returns. A
  // second call registers the same table again without rebuilding it.
  static const pa::ClassInfo info = MakeInfo();
  // The factory makes a new portfolio on each call and hands it out as a plain object reference;
  // nothing is created at registration.
  registry.Register(info, [] { return Ref<pa::Object>(pa::MakeRef<CPortfolio>()); });
  RegisterClSources(registry);
}

}  // namespace hdvo

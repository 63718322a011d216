// The indicator macros of the macro runner, as constants: each has the main workbook add-in
// compute one indicator over the ticker's data columns ("Chartivo.xla!MyFormula" or
// "MyFormula4") and lays the title and the values at the output address (its first argument).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "massivo/ctavex.h"

namespace massivo {

// One argument of the add-in's formula macro.
struct FormulaArg {
  enum class Kind : std::uint8_t {
    Text,        // the literal `text` ("" or "MvAvg", or the function name)
    Integer,     // the 16-bit whole number `number`
    SlotText,    // the text of list argument `number`
    FieldRange,  // the range of the ticker's column named `text` ("CLOSE")
    SlotRange,   // the range of the series list argument `number` names
    Direction,   // the data direction
  };
  Kind kind = Kind::Text;
  std::int16_t number = 0;
  const char* text = "";
};

struct IndicatorMember {
  enum class Output : std::uint8_t { Column, Table };
  const char* macro;             // the lower-case macro name
  const char* procedure;         // the procedure's name, for the error source
  int slots;                     // how many list arguments it takes (a1 is the output address)
  const char* title;             // "{n}" stands for list argument n
  const char* formula;           // "Chartivo.xla!MyFormula" or "Chartivo.xla!MyFormula4"
  std::vector<FormulaArg> args;  // Arg1 onwards; the rest are missing
  FormulaArg inRange;            // the series whose size the output column takes
  Output output = Output::Column;
  const char* labelsHeader = "";
  std::vector<const char*> labels;
};

// The 77 indicator macros.
std::span<const IndicatorMember> IndicatorMembers();

// Runs one indicator macro with the item's slots.
void RunIndicator(Ctavex& runner, MacroSlots& slots, const IndicatorMember& member);

}  // namespace massivo

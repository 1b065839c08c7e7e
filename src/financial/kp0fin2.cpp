// KP0FIN2, the financial totals definition editor: for each of the 85 financial fields
// its header (name, balance side, account, reconciliation, transfer percentage) and the
// P.O.S. totals that feed it; and, apart from those, up to 50 internal totals, each a
// formula over a store data file with an optional TOTAL-IF condition, checked and encoded
// here and registered in KPDPOS under its bracketed name.
//
// Every list is a browse list and every form field an in-place input. A form is drawn
// once in a display pass, then edited field by field until the exit key, which writes
// its record.

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "financial/definition_files.h"
#include "financial/editor_screens.h"
#include "financial/financial_programs.h"
#include "financial/formula_code.h"
#include "frame/browse_list.h"
#include "frame/field_input.h"
#include "frame/in_place_input.h"
#include "frame/menu.h"
#include "frame/numeric_value.h"
#include "frame/output_format.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/screen_text.h"
#include "frame/window.h"

namespace kps {
namespace {

// The position in this list, counted from 1, is the choice compared with MainChoice, so the two
// must keep the same order. The third line has no enumerator and is handled by the default case in
// run().
const std::vector<std::string> kMainMenu = {" Financial file totals", " Internal file formulas",
                                            "   Exit to main menu"};
enum MainChoice { kFinancialFileTotals = 1, kInternalFileFormulas };
const std::vector<std::string> kInstructionMenu = {"  Edit", " Delete", "  Exit"};
enum InstructionChoice { kEditInstruction = 1, kDeleteInstruction };
constexpr int kMenuStyle = 5;

const std::string kSeparator(1, glyph::kV);
constexpr std::string_view kInitializingDefinitions = "Initializing field definition headers...";
constexpr std::string_view kInitializingInstructions =
    "Initializing field source definition table ...";
constexpr std::string_view kFileUsedError = "1=Inv/2=Pay/3=Sales/4=Hour";
constexpr std::string_view kBalanceError = "Must be (C)redit or (D)ebit";
// What the account and the percentage can hold: an account is ten digits; a percentage
// shown as "###.##" is at most 999.99, and never negative (the transfer scales by it).
constexpr std::string_view kAccountError = "Must be an account of up to ten digits";
constexpr std::string_view kPercentError = "Must be a percentage from 0 to 999.99";
// Ten nines, the most that ten digits can show. A double holds whole numbers of this size exactly,
// so the comparison at the limit is not blurred by rounding.
constexpr double kLargestAccount = 9999999999.0;
constexpr double kLargestPercent = 999.99;
constexpr std::string_view kParenthesesError = "Parentheses out of balance";

// The names shown after the file-used digit.
std::string fileUsedName(std::string_view digit) {
  // All four names are padded to 15 characters, and the blank answer below has the same width, so
  // printing one over another leaves no letters of the longer name behind.
  static const std::string kNames[] = {"Inventory file ", "Payroll file   ", "Sales item file",
                                       "Hourly file    "};
  // An unset or unknown digit is normal for a free record and gives blanks. "3" gives index 2, the
  // sales item file.
  if (digit.size() != 1 || digit[0] < '1' || digit[0] > '4') return std::string(15, ' ');
  return kNames[digit[0] - '1'];
}

// A box heading over a formula field: corner, lines, the title, lines, corner.
std::string formulaHeading(int before, std::string_view title, int after) {
  // The counts passed in must add up to the field's 50 columns: 18 + 9 for "[FORMULA]" + 23 = 50,
  // and 17 + 11 for "[TOTAL -IF]" + 22 = 50. With the corners the heading is 52 wide, so starting
  // at column 20 it frames an entry at column 21.
  return glyph::kTopLeft + repeat(glyph::kH, before) + std::string(title) +
         repeat(glyph::kH, after) + glyph::kTopRight;
}

// Pads short text and cuts long text to exactly the width. The padding matters on screen, where it
// wipes the tail of a longer value shown before.
std::string fitted(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The leading whole number of a chosen line (its first three characters).
int lineNumber(const std::string& line) {
  // The list builders put a zero-padded record number in these three characters, so "007   TAX"
  // gives 7. A value that is not finite gives 0, which the callers treat like no choice, since
  // records count from 1.
  double value = leadingNumber(line.substr(0, 3));
  return std::isfinite(value) ? static_cast<int>(value) : 0;
}

// --- Forms ---------------------------------------------------------------------------

// How one field of a form ended.
enum class FieldEnd {
  kNext,    // on to the next field
  kUpward,  // back to the previous field
  kAgain,   // the same field again (an entry error)
  kExit,    // the exit key: the form ends
};

// A form's fields in order; inactive fields are passed over. The first round is the
// display pass; `afterEditPass` runs after the last field of every edit pass.
struct Form {
  // Each callback asks, stores and redraws one field and reports how it ended. The callbacks are
  // also run in the display pass, so they must cope with a round in which nothing is typed.
  std::vector<std::function<FieldEnd(bool displayPass)>> fields;
  // Asked again at each move, not once per form, so a field may switch another one on or off while
  // the form is being edited.
  std::function<bool(size_t)> active = [](size_t) { return true; };
  // Index reached by going up from field 0, normally the last field so that the form wraps round.
  // It is used without asking active(), so it must name a field that is never inactive.
  size_t upwardFromFirst = 0;
  std::function<void()> afterEditPass = [] {};

  // Loops until a field returns kExit; there is no other way out, and the caller then writes the
  // record. A pass ends when nextActive() runs off the end. The first such end only switches from
  // drawing to editing, and later ones call afterEditPass before starting again at field 0.
  void run() {
    size_t i = 0;
    bool displayPass = true;
    for (;;) {
      FieldEnd end = fields[i](displayPass);
      if (end == FieldEnd::kExit) return;
      // The index and the pass both stay as they are. A field that answered kAgain for its stored
      // value in the display pass would therefore hold the form there, with the later fields not
      // yet drawn.
      if (end == FieldEnd::kAgain) continue;
      if (end == FieldEnd::kUpward) {
        i = i == 0 ? upwardFromFirst : previousActive(i);
        continue;
      }
      i = nextActive(i);
      if (i < fields.size()) continue;
      i = 0;
      if (displayPass)
        displayPass = false;
      else
        afterEditPass();
    }
  }

  size_t nextActive(size_t i) const {
    // Steps at least once, so the current field is never returned. The result equals fields.size()
    // when no active field follows, which run() takes as the end of the pass.
    do ++i;
    while (i < fields.size() && !active(i));
    return i;
  }
  size_t previousActive(size_t i) const {
    // Needs i > 0, because an unsigned 0 would wrap; run() handles field 0 separately. The search
    // stops at 0 without asking active(0), so the first field of a form must stay active.
    do --i;
    while (i > 0 && !active(i));
    return i;
  }
};

// Where a form field stands: the prompt at (row, column), the entry right after it.
struct FieldPlace {
  std::string prompt;
  int row;
  int column;
  int width;
};

// An empty entry keeps the old value rather than clearing it, and text typed before the exit or
// upward key is dropped. The field callbacks change their record only when this holds.
bool storable(const InPlaceResult& entry) {
  return !entry.entry.empty() && !entry.exitKey && !entry.upward;
}

// The exit key is tested first, so it wins if both flags are set.
FieldEnd endOf(const InPlaceResult& entry) {
  if (entry.exitKey) return FieldEnd::kExit;
  return entry.upward ? FieldEnd::kUpward : FieldEnd::kNext;
}

// --- The editor ------------------------------------------------------------------------

class DefinitionEditor {
 public:
  explicit DefinitionEditor(Runtime& runtime)
      : runtime_(runtime), context_(runtime.context()), screen_(runtime.screen()) {}

  // The P.O.S. totals stay open across both editors, since one registers names in them and the
  // other looks totals up. They are released before control passes to kp0000. The loop has no
  // return of its own and relies on handOver not coming back.
  void run() {
    startScreen(runtime_, "Define financial file totals - Store " + context_.StoreNumber);
    posTotals_.emplace(openPosTotals(runtime_.disk(), runtime_.storeFile(kPosTotalFile)));
    for (;;) {
      switch (chooseFromMenu(runtime_, kMainMenu, kMenuStyle)) {
        case kFinancialFileTotals:
          financialFileTotals();
          break;
        case kInternalFileFormulas:
          internalFileFormulas();
          break;
        default:
          posTotals_.reset();
          runtime_.handOver("kp0000");
      }
    }
  }

 private:
  // --- Shared pieces ---------------------------------------------------------------

  BrowseResult browse(const std::vector<std::string>& lines, int top, int left, int height,
                      int width, int start, bool opened) {
    // The request carries a pointer to the lines, so the vector must outlive the call. The opened
    // flag tells the list that its window is still standing from the previous round.
    return browseList(runtime_, BrowseRequest{.lines = &lines,
                                              .top = top,
                                              .left = left,
                                              .height = height,
                                              .width = width,
                                              .start = start,
                                              .opened = opened});
  }

  InPlaceResult ask(const FieldPlace& place, const std::string& current, bool displayPass,
                    std::function<std::string()> lookup = {}) {
    // The lookup is handed to the input as a callback; fields without one pass an empty function.
    // The entry column is not given separately but follows from the prompt's length, which
    // showValue() has to match.
    return editInPlace(runtime_, InPlaceRequest{.prompt = place.prompt,
                                                .entry = current,
                                                .width = place.width,
                                                .position = fieldPosition(place.row, place.column),
                                                .displayPass = displayPass,
                                                .lookup = std::move(lookup)});
  }

  // The field's current value after its prompt, in the normal colours.
  void showValue(const FieldPlace& place, const std::string& value) {
    setColours(runtime_, ColourPair::kNormal);
    // Starts at the place's column plus the prompt length, so the stored value lands exactly over
    // what was typed. That shows the user what the record really holds, for example after an entry
    // was refused or dropped.
    printAt(screen_, place.row, place.column + static_cast<int>(place.prompt.size()),
            fitted(value, static_cast<size_t>(place.width)));
  }

  // --- Internal file formulas ------------------------------------------------------

  void internalFileFormulas() {
    internals_.emplace(openInternalTotals(runtime_.disk(), runtime_.storeFile(kInternalTotalFile)));
    bool opened = false;
    for (;;) {
      // Rebuilt from the file in each round, so an edit just written appears as soon as the form
      // closes.
      std::vector<std::string> lines = internalTotalLines();
      BrowseResult browsed = browse(lines, 7, 2, 6, 77, internalsFirst_, opened);
      const int record = lineNumber(browsed.chosen);
      // Both an empty choice and a line whose number comes out below 1 end the list. The
      // remembered position goes back to 1 here, while after an edit it keeps the place where the
      // user was.
      if (browsed.chosen.empty() || record < 1) {
        if (browsed.opened) closeWindow(runtime_);
        internalsFirst_ = 1;
        break;
      }
      internalsFirst_ = browsed.first;
      // The list window is left standing under the edit form, so the next browse must not open a
      // second one.
      opened = true;
      editInternalTotal(static_cast<uint64_t>(record));
    }
    internals_.reset();
    posLookupLines_.reset();  // registration may have added totals or renamed them
  }

  std::vector<std::string> internalTotalLines() {
    // Columns of 3, 10, 30 and 30 characters with three separators make 76, the same layout as the
    // filled lines, so the vertical rules run on through the blank lines.
    const std::string blank = std::string(3, ' ') + kSeparator + std::string(10, ' ') + kSeparator +
                              std::string(30, ' ') + kSeparator + std::string(30, ' ');
    std::vector<std::string> lines(2, blank);
    const uint64_t count = internals_->recordCount();
    for (uint64_t n = 1; n <= count; ++n) {
      InternalTotal total = readInternalTotal(*internals_, n);
      lines.push_back(zeroPad(static_cast<long long>(n), 3) + kSeparator + total.internalName() +
                      kSeparator + total.formula().substr(0, 30) + kSeparator +
                      total.totalIf().substr(0, 30));
    }
    // Two blank lines before and three after, with one entry between them, fill the window height
    // of 6. A change of height in the browse call needs these counts changed too.
    lines.insert(lines.end(), 3, blank);
    return lines;
  }

  // Works on a copy of the record and writes it once the form has ended. The exit key is the
  // normal way to finish, not a cancel: whatever was stored in the copy by then goes to the file.
  void editInternalTotal(uint64_t record) {
    InternalTotal total = readInternalTotal(*internals_, record);
    // Kept before the form can change it, because registration needs the name the total was known
    // by as well as the new one.
    const std::string oldName = total.internalName();
    openWindow(runtime_, 11, 18, 19, 75);

    const FieldPlace name{"Internal name....... ", 12, 21, 10};
    const FieldPlace fileUsed{"File used........... ", 13, 21, 1};
    const FieldPlace formula{"", 16, 21, 50};
    const FieldPlace totalIf{"", 18, 21, 50};
    Form form;
    form.upwardFromFirst = 3;
    form.fields = {
        [&](bool displayPass) {
          InPlaceResult entry = ask(name, trimRight(total.internalName()), displayPass);
          if (storable(entry)) total.setInternalName(entry.entry);
          showValue(name, total.internalName());
          return endOf(entry);
        },
        [&](bool displayPass) {
          InPlaceResult entry = ask(fileUsed, trimRight(total.fileUsed()), displayPass);
          if (storable(entry)) {
            const double digit = leadingNumber(entry.entry);
            // Written as a negated range so that a value that is not a number is refused too; a
            // plain "below 1 or above 4" test would let it through.
            if (!(digit >= 1 && digit <= 4)) {
              showEntryError(runtime_, kFileUsedError, entry.entry);
              return FieldEnd::kAgain;
            }
            total.setFileUsed(entry.entry);
          }
          showValue(fileUsed, total.fileUsed());
          printAt(screen_, 13, 47, fileUsedName(total.fileUsed()));
          return endOf(entry);
        },
        [&](bool displayPass) {
          return formulaField(total, formula, formulaHeading(18, "[FORMULA]", 23), false,
                              displayPass);
        },
        [&](bool displayPass) {
          // Shares formulaField() with the field above. The flag selects which text and which code
          // of the record are read and written.
          return formulaField(total, totalIf, formulaHeading(17, "[TOTAL -IF]", 22), true,
                              displayPass);
        },
    };
    form.run();

    closeWindow(runtime_);
    // A free record has nothing to register, but it is still written below, so clearing or leaving
    // a slot unused reaches the file as well.
    if (!total.isFree()) registerInternalTotal(*posTotals_, oldName, total.internalName());
    internals_->write(record, total.record());
  }

  // The formula or the TOTAL-IF condition: stored as typed, then checked and encoded on
  // every pass; an unbalanced text is asked again and holds the form open.
  FieldEnd formulaField(InternalTotal& total, const FieldPlace& place, const std::string& heading,
                        bool condition, bool displayPass) {
    screen_.setAttribute(brightAttribute(context_));
    printAt(screen_, place.row - 1, 20, heading);
    setColours(runtime_, ColourPair::kNormal);
    // Reads the record afresh at each call, so the same expression gives the old text before the
    // entry is stored and the new text after it.
    auto text = [&] { return condition ? total.totalIf() : total.formula(); };
    // The lookup reads the file-used digit when "?" is pressed, so it follows a digit changed
    // earlier in the same form.
    InPlaceResult entry = ask(place, trimRight(text()), displayPass,
                              [&] { return catalogueReference(total.fileUsed()); });
    if (storable(entry)) {
      if (condition) {
        total.setTotalIf(entry.entry);
        // The old code belonged to the old text. Resetting it together with the text means that a
        // text which then fails the check is not left beside a code for a different formula.
        total.setTotalIfCode("0");
      } else {
        total.setFormula(entry.entry);
        total.setFormulaCode("0");
      }
    }
    showValue(place, text());
    // Encodes the stored text, not the entry, so a record whose text was not touched also gets its
    // code renewed when the form passes this field.
    std::optional<std::string> code = encodeFormula(text());
    if (!code) {
      // The display pass must go on even with an unbalanced stored text, or the form would never
      // reach editing. In an edit pass kAgain is returned before endOf() is asked, so here the
      // exit and upward keys do not leave the field either.
      if (displayPass) return FieldEnd::kNext;
      showEntryError(runtime_, kParenthesesError, trimRight(text()));
      return FieldEnd::kAgain;
    }
    // A text that means no condition gets the fixed code instead of its encoding. The plain
    // formula has no such case and takes the encoder's result as it is.
    if (condition)
      total.setTotalIfCode(meansNoCondition(text()) ? std::string(kNoConditionCode) : *code);
    else
      total.setFormulaCode(*code);
    return endOf(entry);
  }

  // "?" in a formula field: the data fields of the file used; the chosen "Dk" reference.
  std::string catalogueReference(const std::string& fileUsed) {
    std::optional<std::string> name = fieldCatalogueName(context_.ProgramPath, fileUsed);
    if (!name || !runtime_.disk().exists(*name)) {
      runtime_.speaker().beep();
      return {};
    }
    // Only the last catalogue is kept, keyed by the file-used digit. Asking again for the same
    // file reuses the lines, and another digit replaces them.
    if (catalogueFileUsed_ != fileUsed) {
      catalogueLines_ = catalogueLines(*name);
      catalogueFileUsed_ = fileUsed;
    }
    BrowseResult browsed = browse(catalogueLines_, 6, 41, 10, 35, 1, false);
    if (browsed.opened) closeWindow(runtime_);
    // The first three characters are the reference itself, such as "D07" for the seventh catalogue
    // record. A blank padding line yields an empty result, so nothing is inserted.
    std::string reference = browsed.chosen.substr(0, 3);
    return trimRight(reference).empty() ? std::string() : reference;
  }

  std::vector<std::string> catalogueLines(const std::string& name) {
    RecordFile catalogue =
        RecordFile::openExisting(runtime_.disk(), name, FieldCatalogueEntry::kLength);
    std::vector<std::string> lines(4);
    const uint64_t count = catalogue.recordCount();
    // Catalogue records count from 1, and the number in the "Dk" reference is that record number,
    // so the order of the catalogue file gives the references their meaning.
    for (uint64_t k = 1; k <= count; ++k)
      lines.push_back("D" + zeroPad(static_cast<long long>(k), 2) + "  " +
                      FieldCatalogueEntry(catalogue.read(k)).description());
    lines.insert(lines.end(), 5, std::string());
    return lines;
  }

  // --- Financial file totals -------------------------------------------------------

  void financialFileTotals() {
    // Both files are open just while this list is in use; fieldLines(), editFieldHeader() and the
    // instruction methods all need them open.
    openDefinitionFiles();
    bool opened = false;
    for (;;) {
      std::vector<std::string> lines = fieldLines();
      BrowseResult browsed = browse(lines, 4, 24, 20, 35, fieldsFirst_, opened);
      const int field = lineNumber(browsed.chosen);
      if (browsed.chosen.empty() || field < 1) {
        if (browsed.opened) closeWindow(runtime_);
        fieldsFirst_ = 1;
        break;
      }
      fieldsFirst_ = browsed.first;
      opened = true;
      editFieldHeader(field);
    }
    definitions_.reset();
    instructions_.reset();
  }

  void openDefinitionFiles() {
    Disk& disk = runtime_.disk();
    const std::string definitions = runtime_.storeFile(kFieldDefinitionFile);
    // The notice helper is given the file name and record length along with the function that does
    // the opening. The lambda captures by reference, which is enough because it is used within
    // this call.
    definitions_.emplace(openWithCreationNotice(
        runtime_, definitions, FieldDefinition::kLength, kInitializingDefinitions,
        kInitializingDefinitions.size(), [&] { return openFieldDefinitions(disk, definitions); }));
    const std::string instructions = runtime_.storeFile(kFieldInstructionFile);
    instructions_.emplace(
        openWithCreationNotice(runtime_, instructions, FieldInstruction::kLength,
                               kInitializingInstructions, kInitializingInstructions.size(),
                               [&] { return openFieldInstructions(disk, instructions); }));
  }

  std::vector<std::string> fieldLines() {
    // Nine blank lines before and ten after, plus one entry, make the window height of 20, so even
    // the first and last fields can be brought to the middle.
    std::vector<std::string> lines(9);
    const uint64_t count = definitions_->recordCount();
    for (uint64_t n = 1; n <= count; ++n)
      lines.push_back(zeroPad(static_cast<long long>(n), 3) + "   " +
                      readFieldDefinition(*definitions_, n).descriptor());
    lines.insert(lines.end(), 10, std::string());
    return lines;
  }

  void editFieldHeader(int field) {
    FieldDefinition definition = readFieldDefinition(*definitions_, static_cast<uint64_t>(field));
    openWindow(runtime_, 7, 18, 15, 62);

    const FieldPlace descriptor{"Descriptor.......... ", 9, 21, 20};
    const FieldPlace balance{"Balance (C/D)....... ", 10, 21, 1};
    const FieldPlace account{"GL account number... ", 11, 21, 10};
    const FieldPlace reconcile{"Reconciliation(Y/N). ", 12, 21, 1};
    const FieldPlace percent{"Percent for transfer ", 13, 21, 6};
    // Must match the position of the percentage callback in form.fields below; inserting a field
    // before it means changing this number.
    constexpr size_t kPercentField = 4;
    Form form;
    // Going up from the descriptor leads to the reconciliation flag, index 3, not to the
    // percentage at index 4, because the percentage can be inactive.
    form.upwardFromFirst = 3;
    // Captures the definition by reference, so the flag typed a moment ago decides: turning
    // reconciliation on brings the percentage up next in the same pass, and turning it off skips
    // it.
    form.active = [&](size_t i) { return i != kPercentField || definition.reconciles(); };
    // Completing an edit pass opens the field's instructions over the header form. Leaving that
    // list returns to the descriptor; pressing the exit key in a header field ends the form
    // without showing it.
    form.afterEditPass = [&] { instructionList(field); };
    form.fields = {
        [&](bool displayPass) {
          InPlaceResult entry = ask(descriptor, trimRight(definition.descriptor()), displayPass);
          if (storable(entry)) definition.setDescriptor(entry.entry);
          showValue(descriptor, definition.descriptor());
          return endOf(entry);
        },
        [&](bool displayPass) {
          InPlaceResult entry = ask(balance, trimRight(definition.balanceSide()), displayPass);
          if (storable(entry)) {
            if (entry.entry != "C" && entry.entry != "D") {
              showEntryError(runtime_, kBalanceError, entry.entry);
              return FieldEnd::kAgain;
            }
            definition.setBalanceSide(entry.entry);
          }
          showValue(balance, definition.balanceSide());
          return endOf(entry);
        },
        [&](bool displayPass) {
          InPlaceResult entry = ask(account, trimRight(definition.glAccount()), displayPass);
          if (storable(entry)) {
            // Rounded before the range test, so the number tested is the one stored. An entry of
            // 1234 is kept as "0000001234".
            const double number = roundToWhole(leadingNumber(entry.entry));
            if (!(number >= 0 && number <= kLargestAccount)) {
              showEntryError(runtime_, kAccountError, entry.entry);
              return FieldEnd::kAgain;
            }
            definition.setGlAccount(zeroPad(static_cast<long long>(number), 10));
          }
          showValue(account, definition.glAccount());
          return endOf(entry);
        },
        [&](bool displayPass) {
          InPlaceResult entry = ask(reconcile, trimRight(definition.reconcileFlag()), displayPass);
          if (storable(entry)) definition.setReconcileFlag(entry.entry);
          showValue(reconcile, definition.reconcileFlag());
          return endOf(entry);
        },
        [&](bool displayPass) {
          // Done before the value is shown, so the user sees 100 and not the unusable stored
          // figure. It also runs in the display pass, so for a reconciling field the repaired
          // value is written even if nothing is typed.
          if (definition.percentNeedsRepair()) definition.setTransferPercent(100);
          InPlaceResult entry =
              ask(percent, formatUsing("###.##", {definition.transferPercent()}), displayPass);
          if (storable(entry)) {
            const double number = leadingNumber(entry.entry);
            // The upper limit is what the six places of "###.##" can show; 1000.00 would need
            // seven. The negated test also refuses a value that is not a number.
            if (!(number >= 0 && number <= kLargestPercent)) {
              showEntryError(runtime_, kPercentError, entry.entry);
              return FieldEnd::kAgain;
            }
            definition.setTransferPercent(number);
          }
          showValue(percent, formatUsing("###.##", {definition.transferPercent()}));
          return endOf(entry);
        },
    };
    form.run();

    closeWindow(runtime_);
    definitions_->write(static_cast<uint64_t>(field), definition.record());
  }

  // A typed number kept within what its field can hold.
  static double clampedNumber(const std::string& text, double limit) {
    // Out-of-range input is pulled to the nearest limit instead of being refused: with a limit of
    // 32767, 40000 becomes 32767. A value that is not finite goes to the limit of its sign, and to
    // the upper one if it is not a number, so the later cast to 16 bits cannot overflow.
    double value = leadingNumber(text);
    if (!std::isfinite(value)) value = value < 0 ? -limit : limit;
    return std::clamp(value, -limit, limit);
  }

  // --- Instructions of a field -----------------------------------------------------

  static constexpr int kAddLineElement = 4;
  // Tied to the 104 lines in instructionLines(): three blank lines, the add line and 100
  // instructions. Raising one without the other would make the resize there cut entries off.
  static constexpr size_t kMostInstructions = 100;

  void instructionList(int field) {
    bool opened = false;
    for (;;) {
      // Collected again in each round, so added, edited and deleted instructions show at once and
      // the indexes below match the lines on the screen.
      std::vector<uint64_t> records = instructionRecords(field);
      std::vector<std::string> lines = instructionLines(records);
      BrowseResult browsed = browse(lines, 11, 39, 8, 35, instructionsFirst_, opened);
      const int element = browsed.highlighted;
      // The last list element that holds an instruction, counted from 1: with three instructions
      // it is 7, and elements from 8 on are filler.
      const int listed = kAddLineElement + static_cast<int>(records.size());
      if (browsed.chosen.empty()) {
        if (browsed.opened) closeWindow(runtime_);
        instructionsFirst_ = 1;
        return;
      }
      instructionsFirst_ = browsed.first;
      opened = true;
      if (element == kAddLineElement) {
        // One past the last record marks a new instruction; editInstruction() recognises it by
        // that number and the write at its end extends the file.
        editInstruction(field, instructions_->recordCount() + 1);
      } else if (element > listed) {
        runtime_.speaker().beep();
      } else {
        // Turns the list element back into an index: element 5 is the first instruction, 5 - 4 - 1
        // = 0.
        instructionMenu(field, records[static_cast<size_t>(element - kAddLineElement - 1)]);
      }
    }
  }

  std::vector<uint64_t> instructionRecords(int field) {
    std::vector<uint64_t> records;
    const uint64_t count = instructions_->recordCount();
    // Scans the whole file, since instructions of all fields are mixed in it in the order they
    // were added. It stops at the hundred the list has room for.
    for (uint64_t n = 1; n <= count && records.size() < kMostInstructions; ++n)
      if (readFieldInstruction(*instructions_, n).targetField() == field) records.push_back(n);
    return records;
  }

  std::vector<std::string> instructionLines(const std::vector<uint64_t>& records) {
    std::vector<std::string> lines(3);
    lines.emplace_back("Add new line");
    for (uint64_t record : records) {
      FieldInstruction instruction = readFieldInstruction(*instructions_, record);
      // The number shown is the line's own place in the list, not a record number: four lines
      // stand before the first instruction, so it reads "005".
      lines.push_back(zeroPad(static_cast<long long>(lines.size() + 1), 3) + "  " +
                      instruction.sign() + "  " + zeroPad(instruction.sourceTotal(), 3) + "  " +
                      instruction.valueType() + " " + sourceName(instruction.sourceTotal()));
    }
    // Unused places are filled with four spaces, not left empty, because an empty choice means
    // leaving the list. Choosing one of them gives the beep instead. The five lines added after
    // them are empty.
    lines.resize(104, std::string(4, ' '));
    lines.resize(109);
    return lines;
  }

  // The name of a source total; spaces for none or one that KPDPOS does not hold.
  std::string sourceName(int source) {
    // The source number is typed freely and is not checked against the file at entry, so the range
    // is tested here before the read.
    if (source < 1 || static_cast<uint64_t>(source) > posTotals_->recordCount())
      return std::string(20, ' ');
    return readPosTotal(*posTotals_, static_cast<uint64_t>(source)).totalName();
  }

  void instructionMenu(int field, uint64_t record) {
    switch (chooseFromMenu(runtime_, kInstructionMenu, kMenuStyle)) {
      case kEditInstruction:
        editInstruction(field, record);
        break;
      case kDeleteInstruction: {
        FieldInstruction instruction = readFieldInstruction(*instructions_, record);
        // Deleting only changes the target field, so the record stays in place and the numbers of
        // the others do not shift. It drops out of the list because it no longer matches the
        // field.
        instruction.setTargetField(FieldInstruction::kDeleted);
        instructions_->write(record, instruction.record());
        break;
      }
      default:
        break;
    }
  }

  // The instruction is written when the form ends, however soon that is, so choosing the add line
  // always leaves a new record behind.
  void editInstruction(int field, uint64_t record) {
    // A new instruction (past the end of the file) starts as created ones do.
    FieldInstruction instruction = record > instructions_->recordCount()
                                       ? FieldInstruction::created()
                                       : readFieldInstruction(*instructions_, record);
    openWindow(runtime_, 15, 40, 20, 65);

    const FieldPlace source{"Source field.... ", 16, 42, 3};
    const FieldPlace type{"Type (C/A)...... ", 17, 42, 1};
    const FieldPlace sign{"Sign (+/-)...... ", 18, 42, 1};
    auto showSource = [&] {
      showValue(source, formatUsing("###", {static_cast<double>(instruction.sourceTotal())}));
    };
    Form form;
    form.upwardFromFirst = 2;
    form.fields = {
        [&](bool displayPass) {
          InPlaceResult entry =
              ask(source, trimSpaces(numberToText(instruction.sourceTotal())), displayPass);
          // This field handles "?" itself rather than through the input's lookup. Leaving the
          // lookup without a choice redraws the old number and asks again, so the "?" is never
          // stored.
          if (entry.entry == "?") {
            std::optional<int> chosen = posTotalLookup();
            if (!chosen) {
              showSource();
              return FieldEnd::kAgain;
            }
            // The chosen number takes the place of the typed text and goes through the same check
            // and conversion as a number entered by hand.
            entry.entry = std::to_string(*chosen);
          }
          if (storable(entry))
            instruction.setSourceTotal(
                static_cast<int16_t>(roundToWhole(clampedNumber(entry.entry, 32767))));
          showSource();
          return endOf(entry);
        },
        [&](bool displayPass) {
          InPlaceResult entry = ask(type, trimRight(instruction.valueType()), displayPass);
          if (storable(entry)) instruction.setValueType(entry.entry);
          showValue(type, instruction.valueType());
          return endOf(entry);
        },
        [&](bool displayPass) {
          InPlaceResult entry = ask(sign, trimRight(instruction.sign()), displayPass);
          if (storable(entry)) instruction.setSign(entry.entry);
          showValue(sign, instruction.sign());
          return endOf(entry);
        },
    };
    form.run();

    // Ties a new instruction to the field whose list it was added from; for an existing one it
    // sets the value it already had.
    instruction.setTargetField(static_cast<int16_t>(field));
    instructions_->write(record, instruction.record());
    closeWindow(runtime_);
  }

  // --- P.O.S. total lookup ---------------------------------------------------------

  // The chosen total's number; nothing when the lookup was left without one.
  std::optional<int> posTotalLookup() {
    // Built once and then reused, as it reads every P.O.S. total. internalFileFormulas() drops it
    // after its edits.
    if (!posLookupLines_) posLookupLines_ = posTotalLines();
    BrowseResult browsed = browse(*posLookupLines_, 4, 3, 20, 37, posLookupFirst_, false);
    // Kept even when nothing is chosen, unlike the positions of the other lists, so the next
    // lookup opens where this one was left.
    posLookupFirst_ = browsed.first;
    if (browsed.opened) closeWindow(runtime_);
    const int total = lineNumber(browsed.chosen);
    if (total < 1) return std::nullopt;
    return total;
  }

  std::vector<std::string> posTotalLines() {
    std::vector<std::string> lines(9);
    const uint64_t count = posTotals_->recordCount();
    for (uint64_t n = 1; n <= count; ++n) {
      PosTotal total = readPosTotal(*posTotals_, n);
      std::string totalCount = std::to_string(static_cast<long long>(
          std::isfinite(total.totalCount()) ? std::trunc(total.totalCount()) : 0));
      // The count column is five wide and keeps the last digits: 1234567 shows as 34567. The cut
      // also keeps the padding below from being computed as a negative width.
      if (totalCount.size() > 5) totalCount = totalCount.substr(totalCount.size() - 5);
      lines.push_back(zeroPad(static_cast<long long>(n), 3) + " " +
                      total.totalName().substr(0, 15) + " " +
                      std::string(5 - totalCount.size(), ' ') + totalCount + " " +
                      amountText(total.totalAmount()));
    }
    lines.insert(lines.end(), 10, std::string());
    return lines;
  }

  Runtime& runtime_;
  SharedContext& context_;
  Screen& screen_;
  // Held for the whole of run(), while the three files after it are filled on entering their list
  // and reset on leaving it.
  std::optional<RecordFile> posTotals_;
  std::optional<RecordFile> internals_;
  std::optional<RecordFile> definitions_;
  std::optional<RecordFile> instructions_;
  // Remembered list positions.
  int internalsFirst_ = 1;
  int fieldsFirst_ = 1;
  int instructionsFirst_ = 1;
  int posLookupFirst_ = 1;
  // The P.O.S. total lookup, built on first use; the field catalogue last loaded.
  std::optional<std::vector<std::string>> posLookupLines_;
  // Belongs together with the digit below, which tells which file these lines were loaded for;
  // change both or neither.
  std::vector<std::string> catalogueLines_;
  std::string catalogueFileUsed_;
};

}  // namespace

// The editor is a temporary that holds references into the runtime, so the runtime must outlive
// the call.
void runKp0fin2(Runtime& runtime) {
  runtime.beginProgram("KP0FIN2", "6.0:001");
  DefinitionEditor(runtime).run();
}

}  // namespace kps

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "financial/definition_files.h"
#include "frame/record_file.h"
#include "support/headless_suite.h"

namespace kps {
namespace {

// Main menu choices, and the way out from it.
const std::string kFinancialTotals = "{Enter}";
// The menu opens on the financial totals, so Enter alone takes those and one step down reaches the
// internal formulas.
const std::string kInternalFormulas = "{Down}{Enter}";
const std::string kExitProgram = "{F1}";

// Runs the editor on one store's disk and reads the files back through record views. A new object
// starts with an empty store; a second run on the same object starts from what the first one
// stored.
class DefinitionEditor {
 public:
  DefinitionEditor() {
    // Leaving KP0FIN2 starts KP0000. With endsTheSuite in that entry the run finishes there
    // instead of going on into another program that would wait for keys.
    for (ProgramEntry& entry : suite.programs)
      if (sameProgramName(entry.name, "KP0000")) entry.main = &test::endsTheSuite;
  }

  Disk& disk() { return suite.hostDisk; }

  // Appends one POS total. On an empty store the open first creates the placeholder as record 1,
  // so the first total added becomes record 2 and the next one record 3; the lookup cases count on
  // these numbers.
  void addPosTotal(const std::string& name, double count, double amount) {
    RecordFile file = openPosTotals(disk(), "KPDPOS.001");  // after the placeholder
    PosTotal total = PosTotal::placeholder();
    total.setTotalName(name);
    total.setTotalCount(count);
    total.setTotalAmount(amount);
    file.write(file.recordCount() + 1, total.record());
  }
  // Opened as a plain RecordFile and not through openPosTotals, so that checking a file never
  // fills it with default records.
  PosTotal posTotal(uint64_t n) {
    RecordFile file(disk(), "KPDPOS.001", PosTotal::kLength);
    return readPosTotal(file, n);
  }
  uint64_t posTotalCount() {
    return RecordFile(disk(), "KPDPOS.001", PosTotal::kLength).recordCount();
  }
  InternalTotal internal(uint64_t n) {
    RecordFile file(disk(), "KPDintrn.001", InternalTotal::kLength);
    return readInternalTotal(file, n);
  }
  FieldDefinition definition(uint64_t n) {
    RecordFile file(disk(), "KPDDFINA.001", FieldDefinition::kLength);
    return readFieldDefinition(file, n);
  }
  FieldInstruction instruction(uint64_t n) {
    RecordFile file(disk(), "KPDDFINB.001", FieldInstruction::kLength);
    return readFieldInstruction(file, n);
  }
  uint64_t instructionCount() {
    return RecordFile(disk(), "KPDDFINB.001", FieldInstruction::kLength).recordCount();
  }

  // Status 0 means that the keys led out of the program to KP0000. Status 3 means that they ran
  // out while it was still waiting for input, and the screen is then the one it was waiting on.
  test::SuiteRun run(const std::string& keys) {
    suite.keys(keys);
    return suite.run("KP0FIN2");
  }

  test::HeadlessSuite suite;
};

// --- Internal file formulas ----------------------------------------------------------

// Record 1 of the list chosen; then the fields in their order: name, file used, formula,
// TOTAL-IF condition; then the exit key at the name, out of the list and the program.
std::string editFirstInternal(const std::string& fields) {
  // F1 also ends the form from a field other than the name. With "{Esc}CASH{Enter}" as fields, for
  // example, it is pressed while the cursor stands on the file used, and the new name is still
  // stored.
  return kInternalFormulas + "{Enter}" + fields + "{F1}{Esc}" + kExitProgram;
}

TEST(DefinitionEditorInternals, AnEmptyStoreGetsItsFilesWhenEachEditorIsEntered) {
  DefinitionEditor editor;
  auto menu = editor.run(kExitProgram);
  EXPECT_EQ(menu.status, 0) << menu.failure;
  EXPECT_EQ(menu.started, (std::vector<std::string>{"KP0FIN2", "kp0000"}));
  // Reaching the menu is enough to create the POS totals file; the files of the two editors wait
  // until their own menu choice is taken.
  ASSERT_EQ(editor.posTotalCount(), 1u);
  EXPECT_EQ(trimRight(editor.posTotal(1).totalName()), "file not defined");
  EXPECT_FALSE(editor.disk().exists("KPDintrn.001"));
  EXPECT_FALSE(editor.disk().exists("KPDDFINA.001"));

  auto internals = editor.run(kInternalFormulas + "{Esc}" + kExitProgram);
  EXPECT_EQ(internals.status, 0) << internals.failure;
  EXPECT_EQ(editor.disk().fileLength("KPDintrn.001"), 50 * InternalTotal::kLength);
  EXPECT_FALSE(editor.disk().exists("KPDDFINA.001"));

  auto fields = editor.run(kFinancialTotals + "{Esc}" + kExitProgram);
  EXPECT_EQ(fields.status, 0) << fields.failure;
  // That is 85 * 42 = 3570 bytes of definitions, and below 85 * 16 = 1360 bytes of instructions.
  // Entering this one editor creates both files.
  EXPECT_EQ(editor.disk().fileLength("KPDDFINA.001"), 85 * FieldDefinition::kLength);
  EXPECT_EQ(editor.disk().fileLength("KPDDFINB.001"), 85 * FieldInstruction::kLength);
}

TEST(DefinitionEditorInternals, TheListAndTheForm) {
  DefinitionEditor editor;
  // The keys stop inside the form of record 1, so the list and the form over it are both on the
  // screen.
  auto run = editor.run(kInternalFormulas + "{Enter}");
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(run.shows("Define financial file totals - Store 001")) << run.screen;
  EXPECT_TRUE(run.shows("║001│undefined │")) << run.screen;
  EXPECT_TRUE(run.shows("║   │          │")) << run.screen;
  EXPECT_TRUE(run.shows("Internal name....... undefined")) << run.screen;
  EXPECT_TRUE(run.shows("File used........... 0")) << run.screen;
  EXPECT_TRUE(run.shows("┌──────────────────[FORMULA]───────────────────────┐")) << run.screen;
  EXPECT_TRUE(run.shows("┌─────────────────[TOTAL -IF]──────────────────────┐")) << run.screen;
  // Position 0 pins the column as well as the text: the frame of the condition box has to start
  // after exactly 16 blanks.
  EXPECT_EQ(run.row(18).find(std::string(16, ' ') + "║   NONE"), 0u) << run.screen;
}

TEST(DefinitionEditorInternals, ANewTotalTakesThePlaceholderAndARenameKeepsItsRecord) {
  DefinitionEditor editor;
  // Esc empties a field before the new text is typed. The file used takes a single character and
  // moves on without Enter, so the Esc after the 3 already belongs to the formula; the last Enter
  // accepts the NONE offered as condition.
  auto named = editor.run(editFirstInternal("{Esc}SALES{Enter}3{Esc}D01+D02{Enter}{Enter}"));
  EXPECT_EQ(named.status, 0) << named.failure;
  InternalTotal total = editor.internal(1);
  EXPECT_EQ(total.internalName(), "SALES     ");
  EXPECT_EQ(total.fileUsed(), "3");
  EXPECT_EQ(trimRight(total.formula()), "D01+D02");
  // The encoded text starts with a blank, so " D01+D02" takes 8 characters and 42 blanks fill the
  // 50.
  EXPECT_EQ(total.formulaCode(), " D01+D02" + std::string(42, ' '));
  EXPECT_EQ(trimRight(total.totalIf()), "NONE");
  // A condition that contains NONE is stored as "-1" in place of an encoded formula.
  EXPECT_EQ(trimRight(total.totalIfCode()), "-1");
  ASSERT_EQ(editor.posTotalCount(), 1u);
  EXPECT_EQ(editor.posTotal(1).totalName(), "[SALES     ]        ");

  // The decode put values into it; a rename keeps them and the record.
  {
    RecordFile file(editor.disk(), "KPDPOS.001", PosTotal::kLength);
    PosTotal pos = readPosTotal(file, 1);
    pos.setTotalCount(4);
    pos.setTotalAmount(12.5);
    file.write(1, pos.record());
  }
  {
    // A further record behind the internal total tells a rename from an append: after the rename
    // the count must still be 2, with the new name in record 1.
    RecordFile file(editor.disk(), "KPDPOS.001", PosTotal::kLength);
    PosTotal gross = PosTotal::placeholder();
    gross.setTotalName("GROSS SALES");
    file.write(2, gross.record());
  }
  auto renamed = editor.run(editFirstInternal("{Esc}CASH{Enter}"));
  EXPECT_EQ(renamed.status, 0) << renamed.failure;
  ASSERT_EQ(editor.posTotalCount(), 2u);
  EXPECT_EQ(editor.posTotal(1).totalName(), "[CASH      ]        ");
  EXPECT_EQ(editor.posTotal(1).totalCount(), 4);
  EXPECT_EQ(editor.posTotal(1).totalAmount(), 12.5);

  // A second total is appended, with count and amount 0.
  auto second =
      editor.run(kInternalFormulas + "{Down}{Enter}{Esc}LABOR{Enter}{F1}{Esc}" + kExitProgram);
  EXPECT_EQ(second.status, 0) << second.failure;
  // The second internal total does not go to POS record 2. The placeholder is used up and record 2
  // holds GROSS SALES, so it lands in record 3; the two files number their records independently.
  ASSERT_EQ(editor.posTotalCount(), 3u);
  EXPECT_EQ(editor.posTotal(3).totalName(), "[LABOR     ]        ");
  EXPECT_EQ(editor.posTotal(3).totalAmount(), 0);
  // A total left "undefined" is not registered.
  auto untouched = editor.run(kInternalFormulas + "{Down}{Down}{Enter}{F1}{Esc}" + kExitProgram);
  EXPECT_EQ(untouched.status, 0) << untouched.failure;
  EXPECT_EQ(editor.posTotalCount(), 3u);
}

TEST(DefinitionEditorInternals, FormulaAndConditionAreEncodedAsTheyAreStored) {
  struct Case {
    std::string formula;
    std::string condition;
    std::string formulaCode;
    std::string conditionCode;
  };
  // Literals are broken after a hex escape because a digit following it would be read as part of
  // the escape. In the second case the 13 typed characters gain a leading blank and lose one
  // character for each <=, which leaves 12. AND with its two blanks becomes one byte and four
  // blanks, the same length, and puts a "~" at the far end: 12 + 37 + 1 = 50.
  const Case cases[] = {
      {"D01>=5", "D03=1 OR NONE",
       " D01\xF2"
       "5",
       "-1"},
      {"A<=1 AND B<=2", "D02<>0",
       " A\xF3"
       "1\xEF    B\xF3"
       "2" +
           std::string(37, ' ') + "~",
       " D02\xD8"
       "0"},
  };
  for (const Case& c : cases) {
    DefinitionEditor editor;
    auto run = editor.run(editFirstInternal("{Esc}X{Enter}1{Esc}" + c.formula + "{Enter}{Esc}" +
                                            c.condition + "{Enter}"));
    EXPECT_EQ(run.status, 0) << c.formula << run.failure;
    InternalTotal total = editor.internal(1);
    EXPECT_EQ(trimRight(total.formula()), c.formula);
    EXPECT_EQ(trimRight(total.totalIf()), c.condition);
    // Trimming both sides leaves the blanks in front of a closing "~" in the comparison, so the
    // second case also proves where the mark stands. The size check below covers the padding that
    // trimming removes.
    EXPECT_EQ(trimRight(total.formulaCode()), trimRight(c.formulaCode)) << c.formula;
    EXPECT_EQ(total.formulaCode().size(), 50u);
    EXPECT_EQ(trimRight(total.totalIfCode()), c.conditionCode) << c.condition;
  }
}

TEST(DefinitionEditorInternals, UnbalancedParenthesesHoldTheFormOpen) {
  DefinitionEditor editor;
  // "(D01" is refused; the exit key in that field re-checks and refuses again; then the
  // corrected text is taken and the form can be left.
  const std::string keys = "{Esc}X{Enter}1{Esc}(D01{Enter}{Esc}{F1}{Esc}{Esc}(D01){Enter}{Enter}";
  // Stops while the error box is open, so its message and the refused text can be read from the
  // screen.
  auto halfway = editor.run(kInternalFormulas + "{Enter}{Esc}X{Enter}1{Esc}(D01{Enter}");
  EXPECT_EQ(halfway.status, 3);
  EXPECT_TRUE(halfway.shows("Parentheses out of balance")) << halfway.screen;
  EXPECT_TRUE(halfway.shows("Data entry error [ (D01 ]")) << halfway.screen;

  // A separate object, so that the tones counted at the end come from this one run.
  DefinitionEditor fixed;
  // After the first refusal Esc closes the box and F1 brings it up again. Then one Esc closes the
  // box and another empties the field for "(D01)". The final Enter accepts the condition and leads
  // back to the name.
  auto run = fixed.run(editFirstInternal(keys));
  EXPECT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(trimRight(fixed.internal(1).formula()), "(D01)");
  EXPECT_EQ(trimRight(fixed.internal(1).formulaCode()), " (D01)");
  // Two error boxes of seven tones each.
  EXPECT_EQ(fixed.suite.speaker.log().size(), 14u);
}

TEST(DefinitionEditorInternals, FileUsedMustBeOneToFour) {
  DefinitionEditor editor;
  // The 5 is refused as soon as it is typed, with no Enter after it.
  auto halfway = editor.run(kInternalFormulas + "{Enter}{Enter}5");
  EXPECT_EQ(halfway.status, 3);
  EXPECT_TRUE(halfway.shows("1=Inv/2=Pay/3=Sales/4=Hour")) << halfway.screen;

  DefinitionEditor fixed;
  // Esc closes the message and the field is asked again, so the 4 replaces the refused 5.
  auto run = fixed.run(editFirstInternal("{Enter}5{Esc}4"));
  EXPECT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(fixed.internal(1).fileUsed(), "4");
  auto shown = fixed.run(kInternalFormulas + "{Enter}");
  EXPECT_TRUE(shown.shows("File used........... 4    Hourly file")) << shown.screen;
}

TEST(DefinitionEditorInternals, UpwardFromTheNameGoesToTheCondition) {
  DefinitionEditor editor;
  // Up from the first field wraps round to the last one. The text is stored as typed even though
  // the NONE in it means that there is no condition.
  auto run = editor.run(editFirstInternal("{Up}{Esc}NONE AT ALL{Enter}"));
  EXPECT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(trimRight(editor.internal(1).totalIf()), "NONE AT ALL");
}

TEST(DefinitionEditorInternals, TheFieldCatalogueInsertsAReference) {
  DefinitionEditor editor;
  {
    // File used 3 selects this catalogue. The record number becomes the reference: ITEM NUMBER is
    // D01, ITEM NAME D02 and PRICE D03.
    RecordFile catalogue(editor.disk(), "kpdfsls.", FieldCatalogueEntry::kLength);
    for (const char* description : {"ITEM NUMBER", "ITEM NAME", "PRICE"}) {
      Record record(std::string(FieldCatalogueEntry::kLength, ' '));
      record.setText(0, 30, description);
      catalogue.write(catalogue.recordCount() + 1, record);
    }
  }
  // The 3 completes the file used and moves on, so the question mark arrives in the formula field
  // and opens the catalogue.
  auto browsing = editor.run(kInternalFormulas + "{Enter}{Enter}3?");
  EXPECT_EQ(browsing.status, 3);
  EXPECT_TRUE(browsing.shows("║D01  ITEM NUMBER")) << browsing.screen;
  EXPECT_NE(browsing.row(10).find("D01  ITEM NUMBER"), std::string::npos) << browsing.screen;

  // Down and Enter pick D02. The cursor then stands behind the inserted text, so typing *2 gives
  // D02*2.
  auto run = editor.run(editFirstInternal("{Enter}3{Esc}?{Down}{Enter}*2{Enter}"));
  EXPECT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(trimRight(editor.internal(1).formula()), "D02*2");
  // Esc in the catalogue inserts nothing; without a catalogue (file used 1) "?" beeps.
  auto nothing = editor.run(editFirstInternal("{Enter}{Enter}{End}?{Esc}{Enter}"));
  EXPECT_EQ(nothing.status, 0) << nothing.failure;
  EXPECT_EQ(trimRight(editor.internal(1).formula()), "D02*2");
  auto missing = editor.run(editFirstInternal("{Enter}1?{Enter}"));
  EXPECT_EQ(missing.status, 0) << missing.failure;
  EXPECT_EQ(trimRight(editor.internal(1).formula()), "D02*2");
  // The one tone belongs to the question mark typed with file used 1; opening the catalogue and
  // leaving it with Esc stay silent.
  EXPECT_EQ(editor.suite.speaker.log().size(), 1u);
}

// --- Financial file totals ------------------------------------------------------------

// Field n of the list chosen (field 1 is highlighted when it opens).
std::string chooseField(int field) {
  // The list opens on field 1, so field n takes n - 1 steps: ten for field 11, none for field 1.
  std::string keys = kFinancialTotals;
  for (int n = 1; n < field; ++n) keys += "{Down}";
  return keys + "{Enter}";
}

TEST(DefinitionEditorFields, TheHeaderFormStoresWhatItsFieldsSay) {
  DefinitionEditor editor;
  // Descriptor, balance, GL account, reconciliation, percent; then the instruction list
  // is left at once and the exit key at the descriptor ends the form.
  auto run = editor.run(chooseField(11) + "{Esc}TAXES{Enter}C{Esc}123X{Enter}Y{Esc}50{Enter}" +
                        "{Esc}{F1}{Esc}" + kExitProgram);
  EXPECT_EQ(run.status, 0) << run.failure;
  FieldDefinition definition = editor.definition(11);
  EXPECT_EQ(trimRight(definition.descriptor()), "TAXES");
  EXPECT_EQ(definition.balanceSide(), "C");
  // The X is dropped and the digits are filled with zeros from the left to ten places.
  EXPECT_EQ(definition.glAccount(), "0000000123");
  EXPECT_EQ(definition.reconcileFlag(), "Y");
  // The percentage is asked for because the reconciliation field was answered with Y; with N the
  // form goes straight on to the instructions.
  EXPECT_DOUBLE_EQ(definition.transferPercent(), 50);
  EXPECT_EQ(trimRight(editor.definition(12).descriptor()), "FOOD COST");  // others untouched
}

TEST(DefinitionEditorFields, TheFormOnScreenAndItsChecks) {
  DefinitionEditor editor;
  auto form = editor.run(chooseField(2));
  EXPECT_EQ(form.status, 3);
  EXPECT_TRUE(form.shows("Descriptor.......... DEPOSIT")) << form.screen;
  EXPECT_TRUE(form.shows("Balance (C/D).......  ")) << form.screen;
  EXPECT_TRUE(form.shows("GL account number... 0000000000")) << form.screen;
  EXPECT_TRUE(form.shows("Reconciliation(Y/N). N")) << form.screen;
  // The percentage line appears only with reconciliation Y, and a created definition has N.
  EXPECT_FALSE(form.shows("Percent for transfer")) << form.screen;

  auto balance = editor.run(chooseField(2) + "{Enter}X");
  EXPECT_TRUE(balance.shows("Must be (C)redit or (D)ebit")) << balance.screen;

  // A percentage not above 0.001 is offered as 100.
  {
    // Changes the record between two runs, because typing Y in the form would lead through the
    // percentage field as well.
    RecordFile file(editor.disk(), "KPDDFINA.001", FieldDefinition::kLength);
    FieldDefinition definition = readFieldDefinition(file, 2);
    definition.setReconcileFlag("Y");
    definition.setTransferPercent(0);
    file.write(2, definition.record());
  }
  auto percent = editor.run(chooseField(2));
  EXPECT_TRUE(percent.shows("Percent for transfer 100.00")) << percent.screen;
  // Upward from the descriptor goes to the reconciliation field, not the percentage.
  auto upward = editor.run(chooseField(2) + "{Up}N{Esc}{F1}{Esc}" + kExitProgram);
  EXPECT_EQ(upward.status, 0) << upward.failure;
  EXPECT_EQ(editor.definition(2).reconcileFlag(), "N");
  // The repaired value is written even though the flag is now N and the percentage field was never
  // visited.
  EXPECT_DOUBLE_EQ(editor.definition(2).transferPercent(), 100);  // repaired in the record
}

// An account is ten digits and a percentage what "###.##" shows: an entry the field
// cannot hold shows the error box and is asked again, the stored value kept.
TEST(DefinitionEditorFields, AnAccountOrPercentageTheFieldCannotHoldIsAskedAgain) {
  struct Case {
    const char* what;
    const char* account;  // typed at the account
    const char* percent;  // typed at the percentage (reconciled)
    const char* error;    // shown, or "" when taken
    const char* storedAccount;
    double storedPercent;
  };
  const Case cases[] = {
      {"a negative account", "-5", "50", "Must be an account of up to ten digits", "0000000000",
       100},
      {"an account beyond a single", "1E38", "50", "Must be an account of up to ten digits",
       "0000000000", 100},
      {"a percentage beyond any", "123", "1E38", "Must be a percentage from 0 to 999.99",
       "0000000123", 100},
      {"a negative percentage", "123", "-5", "Must be a percentage from 0 to 999.99", "0000000123",
       100},
      {"within what each holds", "999999999", "999.9", "", "0999999999", 999.9},
  };
  for (const Case& c : cases) {
    DefinitionEditor editor;
    // Descriptor and balance kept, the account typed afresh; then reconciled, the percentage.
    std::string keys = chooseField(11) + "{Enter}{Enter}{Esc}" + c.account + "{Enter}";
    const bool accountRefused = std::string(c.error).find("account") != std::string::npos;
    if (!accountRefused) keys += std::string("Y{Esc}") + c.percent + "{Enter}";
    auto shown = editor.run(keys);
    if (*c.error != 0) {
      EXPECT_TRUE(shown.shows(c.error)) << c.what << "\n" << shown.screen;
    } else {
      EXPECT_FALSE(shown.shows("Must be")) << c.what << "\n" << shown.screen;
    }
    // Esc closes the box (or leaves the instruction list); the exit key writes the record.
    auto run = editor.run(keys + "{Esc}{F1}{Esc}" + kExitProgram);
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.failure << "\n" << run.screen;
    const FieldDefinition definition = editor.definition(11);
    EXPECT_EQ(definition.glAccount(), c.storedAccount) << c.what;
    if (!accountRefused) {
      EXPECT_FLOAT_EQ(static_cast<float>(definition.transferPercent()),
                      static_cast<float>(c.storedPercent))
          << c.what;
    }
  }
}

TEST(DefinitionEditorFields, CreationNoticesOnLineTwentyThree) {
  DefinitionEditor editor;
  auto run = editor.run(kFinancialTotals);
  EXPECT_EQ(run.status, 3);
  // Shown while creating, blanked afterwards (the list covers the middle of the line).
  EXPECT_FALSE(run.shows("Initializing")) << run.screen;
  // The list window begins at column 22, so the columns before it show whether the notice was
  // blanked.
  EXPECT_EQ(run.row(23).substr(0, 22), std::string(22, ' ')) << run.screen;
  EXPECT_TRUE(run.shows("001   NET SALES")) << run.screen;
}

// The instruction list of field 1: its header form passed with Enter five times (the
// descriptor, balance, account, reconciliation; no percentage), "Add new line" highlighted.
const std::string kInstructionsOfField1 = chooseField(1) + "{Enter}{Enter}{Enter}{Enter}";
// Esc leaves the instruction list, F1 ends the header form, the second Esc leaves the field list,
// and F1 at the menu ends the program.
const std::string kLeaveInstructions = "{Esc}{F1}{Esc}" + kExitProgram;

TEST(DefinitionEditorFields, AddEditAndDeleteInstructions) {
  DefinitionEditor editor;
  // These become POS totals 2 and 3 behind the placeholder, so two steps down in the lookup choose
  // 3.
  editor.addPosTotal("GROSS SALES", 412, 5940.35);
  editor.addPosTotal("CREW DISCOUNT", 18, 41.20);
  // Add: the lookup ("?") fills the source and moves on to the type.
  auto added =
      editor.run(kInstructionsOfField1 + "{Enter}?{Down}{Down}{Enter}C-{F1}" + kLeaveInstructions);
  EXPECT_EQ(added.status, 0) << added.failure;
  // Instructions of every field share one file. A new one goes to its end and belongs to field 1
  // through its target number, not its position.
  ASSERT_EQ(editor.instructionCount(), 86u);  // appended after the 85 created
  FieldInstruction instruction = editor.instruction(86);
  EXPECT_EQ(instruction.targetField(), 1);
  EXPECT_EQ(instruction.sourceTotal(), 3);
  EXPECT_EQ(instruction.valueType(), "C");
  EXPECT_EQ(instruction.sign(), "-");

  // The list shows it under "Add new line".
  auto listed = editor.run(kInstructionsOfField1);
  EXPECT_TRUE(listed.shows("║Add new line")) << listed.screen;
  EXPECT_TRUE(listed.shows("║005  -  003  C CREW DISCOUNT")) << listed.screen;

  // Edit it: a typed source number.
  auto edited = editor.run(kInstructionsOfField1 + "{Down}{Enter}{Enter}{Esc}2{Enter}A+{F1}" +
                           kLeaveInstructions);
  EXPECT_EQ(edited.status, 0) << edited.failure;
  // Editing rewrites record 86 in place, so the count stays as it was.
  EXPECT_EQ(editor.instruction(86).sourceTotal(), 2);
  EXPECT_EQ(editor.instruction(86).sign(), "+");
  EXPECT_EQ(editor.instructionCount(), 86u);

  // A blank line beeps; Delete marks the record -1 and it leaves the list.
  auto deleted = editor.run(kInstructionsOfField1 + "{Down}{Down}{Enter}{Up}{Enter}{Down}{Enter}" +
                            kLeaveInstructions);
  // The first Enter falls on the blank line below the instruction and beeps. Up and Enter choose
  // the instruction itself, and Down and Enter take Delete in place of editing.
  EXPECT_EQ(deleted.status, 0) << deleted.failure;
  EXPECT_EQ(editor.instruction(86).targetField(), -1);
  EXPECT_EQ(editor.instructionCount(), 86u);
  EXPECT_EQ(editor.suite.speaker.log().size(), 1u);
  auto gone = editor.run(kInstructionsOfField1);
  EXPECT_FALSE(gone.shows("║005  -")) << gone.screen;
  // "Add new line" always appends.
  auto again = editor.run(kInstructionsOfField1 + "{Enter}{F1}" + kLeaveInstructions);
  EXPECT_EQ(again.status, 0) << again.failure;
  // The record marked -1 is not used again, so the new instruction becomes 87. Left at once with
  // F1, it keeps the values it was created with and has just its target set.
  EXPECT_EQ(editor.instructionCount(), 87u);
  EXPECT_EQ(editor.instruction(87).targetField(), 1);
  EXPECT_EQ(editor.instruction(87).sourceTotal(), 0);
  EXPECT_EQ(editor.instruction(87).sign(), "+");
  EXPECT_EQ(editor.instruction(87).valueType(), "A");
}

TEST(DefinitionEditorFields, ThePosTotalLookup) {
  DefinitionEditor editor;
  // The name is longer than the 15 characters the lookup shows, and the count has a fraction:
  // 412.7 appears as 412, cut and not rounded.
  editor.addPosTotal("GROSS SALES TOTAL", 412.7, 5940.35);
  auto run = editor.run(kInstructionsOfField1 + "{Enter}?");
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.row(13).find("║001 file not define     0       .00"), std::string::npos)
      << run.screen;
  EXPECT_NE(run.row(14).find("║002 GROSS SALES TOT   412   5940.35"), std::string::npos)
      << run.screen;
  // Left without a choice: the old value, and the field asked again.
  auto left = editor.run(kInstructionsOfField1 + "{Enter}?{Esc}{Esc}2{Enter}{Enter}{Enter}{F1}" +
                         kLeaveInstructions);
  // The first Esc closes the lookup and the second empties the source field. After the 2, two
  // Enters accept type and sign as offered.
  EXPECT_EQ(left.status, 0) << left.failure;
  EXPECT_EQ(editor.instruction(86).sourceTotal(), 2);
}

}  // namespace
}  // namespace kps

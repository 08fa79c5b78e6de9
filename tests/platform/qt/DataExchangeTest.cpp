// Dialog data exchange: loading, storing and the framework's refusals, in a
// comma-decimal locale.
#include "platform/qt/DataExchange.h"
#include "support/ScriptedUiServices.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>
#include <utility>

#include "libprs/common/NumberHelpers.h"
#include "support/QtTestApp.h"
#include "support/TestSupport.h"

namespace {

// Defaults the widgets start from; a copy of them shows which fields a refused exchange left
// alone.
struct Values {
  double number = 2.5;
  int integer = -3;
  unsigned count = 7;
  std::string name = "A1";
  bool flag = true;
  int choice = 1;
};

// The order of the calls in DoDataExchange decides which refusal is reported when several fields
// are bad.
class TestDialog : public ExchangeDialog {
 public:
  TestDialog(UiServices& ui, Values& v) : ExchangeDialog(ui, nullptr), m_v(v) {
    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{number, integer, count, name, flag, radio0, radio1}) {
      layout->addWidget(w);
    }
    // Ids 0 and 1 are the values Radio exchanges with choice.
    group->addButton(radio0, 0);
    group->addButton(radio1, 1);
  }
  // These initializers run before the constructor body, so the widgets exist when the layout adds
  // them.
  QLineEdit* number = new QLineEdit(this);
  QLineEdit* integer = new QLineEdit(this);
  QLineEdit* count = new QLineEdit(this);
  QLineEdit* name = new QLineEdit(this);
  QCheckBox* flag = new QCheckBox(this);
  QRadioButton* radio0 = new QRadioButton(this);
  QRadioButton* radio1 = new QRadioButton(this);
  QButtonGroup* group = new QButtonGroup(this);

 protected:
  void DoDataExchange(DataExchange& dx) override {
    // Limits: the double from -0.5 to 100, the int from -5 to 5, the unsigned with no range, and
    // at most 4 characters of text.
    dx.Double(number, m_v.number, -0.5, 100.0);
    dx.Int(integer, m_v.integer, -5, 5);
    dx.UInt(count, m_v.count);
    dx.Text(name, m_v.name, 4);
    dx.Check(flag, m_v.flag);
    dx.Radio(group, m_v.choice);
  }

 private:
  // A reference to the caller's Values, so stored fields land in the test's own variable.
  Values& m_v;
};

TEST(DataExchange, LoadsInTheClassicLocale) {
  TestApp();
  // A comma-decimal locale is made active to show that loaded and read numbers still use '.'; the
  // test stops if none of the listed locales is installed.
  zr7test::ScopedCLocale comma(zr7test::CommaDecimalLocales());
  ASSERT_TRUE(comma.active());
  ScriptedUiServices ui;
  Values v;
  v.number = 0.1;
  TestDialog dialog(ui, v);
  // false loads the values into the widgets.
  ASSERT_TRUE(dialog.UpdateData(false));
  EXPECT_EQ(dialog.number->text(), "0.1");
  EXPECT_EQ(dialog.integer->text(), "-3");
  EXPECT_EQ(dialog.count->text(), "7");
  EXPECT_EQ(dialog.name->text(), "A1");
  EXPECT_TRUE(dialog.flag->isChecked());
  EXPECT_TRUE(dialog.radio1->isChecked());
  // Doubles are written with 15 significant digits, as %.15g would, so 1/3 gives fifteen threes
  // and 1e20 the exponent form.
  EXPECT_EQ(DdxDoubleText(1.0 / 3.0), "0.333333333333333");
  EXPECT_EQ(DdxDoubleText(1e20), "1e+20");
}

TEST(DataExchange, RefusesAtTheFirstBadFieldWithTheFrameworkText) {
  TestApp();
  zr7test::ScopedCLocale comma(zr7test::CommaDecimalLocales());
  ASSERT_TRUE(comma.active());
  struct Case {
    std::string number, integer, count, name;
    std::string message;  // empty: accepted
  } cases[] = {
      {" 12.5 ", "+4", "0", "abcd", ""},
      {"1e1", "-5", "4294967295", "", ""},
      {"12,5", "1", "1", "x", "Enter a number."},
      {"", "1", "1", "x", "Enter a number."},
      {"nan", "1", "1", "x", "Enter a number."},
      {"100.5", "1", "1", "x", "Enter a number between -0.5 and 100."},
      {"1", "1.0", "1", "x", "Enter an integer."},
      {"1", "99999999999", "1", "x", "Enter an integer."},
      {"1", "6", "1", "x", "Enter an integer between -5 and 5."},
      {"1", "1", "-1", "x", "Enter a positive integer."},
      {"1", "1", "1", "abcde", "Enter no more than 4 characters."},
      {"bad", "bad", "bad", "abcde", "Enter a number."},  // only the first refusal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number + " | " + c.integer + " | " + c.count + " | " + c.name);
    ScriptedUiServices ui;
    Values v;
    const Values before = v;
    TestDialog dialog(ui, v);
    dialog.show();
    dialog.number->setText(QString::fromStdString(c.number));
    dialog.integer->setText(QString::fromStdString(c.integer));
    dialog.count->setText(QString::fromStdString(c.count));
    dialog.name->setText(QString::fromStdString(c.name));
    // With radio0 checked, an accepted dialog turns choice from 1 to 0, which shows that Radio,
    // the last exchange, was reached.
    dialog.radio0->setChecked(true);
    // accept stores the fields; the result is Accepted only when every field passes, otherwise one
    // message is shown and the result is Rejected.
    dialog.accept();
    if (c.message.empty()) {
      EXPECT_TRUE(ui.messages.empty());
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(v.choice, 0);
    } else {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, c.message);
      EXPECT_EQ(dialog.result(), QDialog::Rejected);
      // An unchanged choice shows the exchange stopped at the refused field before Radio.
      EXPECT_EQ(v.choice, before.choice);  // fields after the refused one untouched
    }
  }
}

// A typed number is read as the program reads the numbers of its files:
// the same text gives the same value in a dialog and in a file.
TEST(DataExchange, ReadsATypedNumberAsFilesAreRead) {
  TestApp();
  // D works as an exponent letter, an underflow reads as 0, and a letter O in place of zero, hex
  // and INF are refused by both readers.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {" 1 ", 1.0},         {"1D1", 10.0},           {"2.5d-1", 0.25},      {"1e-400", 0.0},
      {"+.5", 0.5},         {"1D", std::nullopt},    {"12abc", std::nullopt}, {"1OO", std::nullopt},
      {"0x10", std::nullopt}, {"INF", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseNumber(text), value);  // the files' reader
    ScriptedUiServices ui;
    Values v;
    TestDialog dialog(ui, v);
    ASSERT_TRUE(dialog.UpdateData(false));
    dialog.number->setText(text);
    // A refused text leaves v.number at its default of 2.5 and shows exactly one message.
    EXPECT_EQ(dialog.UpdateData(true), value.has_value());
    EXPECT_EQ(v.number, value.value_or(2.5));
    EXPECT_EQ(ui.messages.size(), value ? 0u : 1u);
  }
}

TEST(DataExchange, TheRefusedFieldTakesTheFocus) {
  TestApp();
  ScriptedUiServices ui;
  Values v;
  TestDialog dialog(ui, v);
  dialog.show();
  // The dialog is made the active window so the focus can land in one of its fields.
  dialog.activateWindow();
  dialog.integer->setText("x");
  dialog.accept();
  // After a refusal the refused field takes the focus with its text selected, ready to be typed
  // over.
  EXPECT_EQ(dialog.focusWidget(), dialog.integer);
  EXPECT_EQ(dialog.integer->selectedText(), "x");
}

}  // namespace

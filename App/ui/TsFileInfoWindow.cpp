// The window of "Ts File Information".
#include "App/ui/TsFileInfoWindow.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

// Each field's edit is a child of the window and is found later by its label, kept in m_edits.
TsFileInfoWindow::TsFileInfoWindow(CTsFileInfoDlg& logic, UiServices& ui, QWidget* parent)
    : ExchangeDialog(ui, parent), m_logic(logic) {
  setWindowTitle(QStringLiteral("Ts File Information"));
  auto* grid = new QGridLayout(this);
  // Row by row as the head's fields are grouped: position, coils, dipoles,
  // box, GPS and site texts.
  const struct {
    const char* label;
    bool editable;
  } fields[] = {
      {"Latitude:", false},    {"Longitude:", false},      {"Elevation:", false},
      {"Hx Coil ID:", true},   {"Hy Coil ID:", true},      {"Hz Coil ID:", true},
      {"Ex Length:", true},    {"Ey Length:", true},       {"Ex Azimuth:", true},
      {"Declination:", true},  {"Tempture(C):", false},    {"SW Ver:", false},
      {"HW Ver:", false},      {"E Gain:", false},         {"H Gain:", false},
      {"Chip ID1:", false},    {"Chip ID2:", false},       {"Chip ID3", false},
      {"GPS Satellites:", false}, {"Serial No.:", false},  {"Line Freq:", false},
      {"Site Name:", true},    {"Comment:", true},         {"Operator:", true},
  };
  int index = 0;
  for (const auto& field : fields) {
    // Three fields to a row: field 7 goes to row 2, column 1; the 24 fields fill rows 0 to 7.
    AddField(grid, field.label, field.editable, index / 3, index % 3);
    ++index;
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &TsFileInfoWindow::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TsFileInfoWindow::reject);
  // The buttons go to row 24 / 3 + 1 = 9 and span the six grid columns of the three label and edit
  // pairs.
  grid->addWidget(buttons, index / 3 + 1, 0, 1, 6);
}

// Each field takes two grid columns: the label at 2 * column, its edit just to its right.
void TsFileInfoWindow::AddField(QGridLayout* grid, const char* label, bool editable, int row, int column) {
  auto* edit = new QLineEdit(this);
  edit->setReadOnly(!editable);
  grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 2 * column);
  grid->addWidget(edit, row, 2 * column + 1);
  // The key is the label text exactly, so every Edit lookup must spell it the same, colon or not.
  m_edits.emplace_back(label, edit);
}

// A linear search by label; an unknown label gives nullptr.
QLineEdit* TsFileInfoWindow::Edit(const std::string& label) const {
  for (const auto& [name, edit] : m_edits) {
    if (name == label) return edit;
  }
  return nullptr;
}

void TsFileInfoWindow::DoDataExchange(DataExchange& dx) {
  // Every field is exchanged by its label, so the order here need not follow the grid; read-only
  // fields are stored back too.
  CTsFileInfoDlg& v = m_logic;
  dx.Double(Edit("Elevation:"), v.m_elev);
  dx.UInt(Edit("Chip ID1:"), v.m_chipId1);
  dx.UInt(Edit("Chip ID2:"), v.m_chipId2);
  dx.UInt(Edit("Chip ID3"), v.m_chipId3);
  dx.Int(Edit("E Gain:"), v.m_eGain);
  dx.Double(Edit("Ex Length:"), v.m_exLength);
  dx.Double(Edit("Ey Length:"), v.m_eyLength);
  dx.Int(Edit("H Gain:"), v.m_hGain);
  dx.Text(Edit("HW Ver:"), v.m_hwVersion);
  dx.Text(Edit("Hx Coil ID:"), v.m_hxCoil);
  dx.Text(Edit("Hy Coil ID:"), v.m_hyCoil);
  dx.Text(Edit("Hz Coil ID:"), v.m_hzCoil);
  dx.Double(Edit("Latitude:"), v.m_lat);
  dx.Double(Edit("Longitude:"), v.m_lon);
  dx.Int(Edit("GPS Satellites:"), v.m_satellites);
  dx.Int(Edit("Serial No.:"), v.m_serial);
  dx.Text(Edit("SW Ver:"), v.m_swVersion);
  dx.Int(Edit("Tempture(C):"), v.m_temperature);
  dx.Double(Edit("Ex Azimuth:"), v.m_exAzimuth);
  dx.Int(Edit("Line Freq:"), v.m_lineFreq);
  dx.Double(Edit("Declination:"), v.m_declination);
  dx.Text(Edit("Comment:"), v.m_comment);
  dx.Text(Edit("Site Name:"), v.m_siteName);
  dx.Text(Edit("Operator:"), v.m_operator);
}

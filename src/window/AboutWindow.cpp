/*
 * Builds a fixed-size, non-modal dialog with a bevelled panel of program details, a read-only text
 * with the references and an OK button. The constructor creates and places everything once, at
 * pixel positions; afterwards the window is only shown and hidden. OK hides it, and each later
 * show passes through showEvent, which centres it again and returns the focus to the button.
 */
#include "window/AboutWindow.h"

#include <QImageReader>
#include <QScreen>
#include <QStyle>

namespace {

// The seventeen lines of the about text: what the program does, then the references.
const char* const kAboutLines[] = {
    " This program adjusts the parameters K and n of the binding model of",
    " McGhee and von Hippel to the data of one titration, and serves to model",
    " interacting ligand-lattice systems such as a dye binding to DNA.",
    "",
    "  ",
    "",
    " REFERENCE",
    "",
    " McGhee, J. D. and von Hippel, P. H. (1974). Theoretical aspects of",
    " DNA-protein interactions: co-operative and non-co-operative binding of",
    " large ligands to a one-dimensional homogeneous lattice.",
    " J. Mol. Biol. 86, 469-489.",
    "",
    " Le Pecq, J.-B. and Paoletti, C. (1967). A fluorescent complex",
    " between ethidium bromide and nucleic acids: physical-chemical",
    " characterization.",
    " J. Mol. Biol. 27, 87-106.",
};

// The font is set before adjustSize, which measures the text with it. `place` is relative to the
// panel, and the panel owns the label as its Qt parent. The object name is what other code can
// look the label up by.
QLabel* MakeLabel(QWidget* panel, const char* name, const QString& text, QPoint place, const QFont& font) {
  auto* label = new QLabel(text, panel);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(palette);
  label->move(place);
  label->adjustSize();
  return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  setModal(false);
  // Closing this window hides it and must not end the program; only the main window does.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(456, 294);
  // Set here, before the window is first shown, because changing a window flag hides a widget that
  // is already visible.
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

  QFont font(QStringLiteral("Sans Serif"), 8, QFont::Bold);
  font.setStyleHint(QFont::SansSerif);

  // A raised inner bevel inside a lowered outer one.
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(72, 0, 305, 161);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setLineWidth(1);
  // One pixel inside the panel on each side: 305 - 2 = 303 wide and 161 - 2 = 159 high. It is
  // created before the icon and the labels, which are its siblings, so they are stacked above it.
  auto* inner = new QFrame(Panel1);
  inner->setGeometry(1, 1, 303, 159);
  inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
  inner->setLineWidth(1);

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  ProgramIcon->setGeometry(8, 8, 65, 57);
  ProgramIcon->setScaledContents(true);
  QImageReader icon(QStringLiteral(":/orvalen/orvalen.svg"));
  // The size is given to the reader before read(), so that the SVG is rendered at the label's 65
  // by 57 pixels. The label's geometry must therefore be set first.
  icon.setScaledSize(ProgramIcon->size());
  ProgramIcon->setPixmap(QPixmap::fromImage(icon.read()));

  ProductName = MakeLabel(Panel1, "ProductName", QStringLiteral("Orvalen"), {88, 16}, font);
  Version = MakeLabel(Panel1, "Version",
                      QStringLiteral("Version %1, December 2026").arg(QStringLiteral(ORVALEN_VERSION)),
                      {88, 40}, font);
  Author = MakeLabel(Panel1, "Author", QStringLiteral("Written by the Orvalen developers"), {64, 80}, font);
  Label1 = MakeLabel(Panel1, "Label1", QStringLiteral("Free software for the laboratory"), {64, 96}, font);
  Label2 = MakeLabel(Panel1, "Label2", QStringLiteral("Ligand binding to linear lattices"), {64, 112}, font);
  Comments =
      MakeLabel(Panel1, "Comments", QStringLiteral("See the README that comes with it"), {64, 128}, font);
  Comments->setWordWrap(true);
  // MakeLabel sized this label for one unwrapped line. The width is now what the panel leaves to
  // the right of x = 64 less a margin of 4, 305 - 64 - 4 = 237, and the second adjustSize finds
  // the height of the wrapped text.
  Comments->setFixedWidth(305 - 64 - 4);
  Comments->adjustSize();

  QStringList lines;
  for (const char* line : kAboutLines) lines << QString::fromLatin1(line);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(24, 168, 409, 81);
  Memo1->setReadOnly(true);
  Memo1->setFrameStyle(QFrame::NoFrame);
  // Without wrapping, the line breaks of kAboutLines stay as they are, and longer lines are
  // reached with the horizontal scroll bar.
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setPlainText(lines.join(QLatin1Char('\n')));

  OKButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(183, 258, 77, 27);
  OKButton->setFont(font);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

// Hides instead of destroying, so the same object can be shown again with its children intact.
void TAboutBox::OKButtonClick() { hide(); }

void TAboutBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (const QScreen* screen = this->screen()) {
    // The frame's rectangle is used, title bar and borders included, because move() places a
    // window by the corner of its frame. The available area leaves out space the desktop reserves,
    // such as a task bar.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  OKButton->setFocus();
}

// The yardstick of the start-up benchmark: a plain Qt window of the program's size that draws
// what the sign-in page draws as text, with the same fonts: the product name, the line under
// it, the card's heading and its line, the two field captions, the two fields with their
// placeholder texts and the two buttons, in Inter at the type scale's sizes and weights, on the
// brand-blue ground, in a centred column as wide as the page's. Linked against Qt Widgets only.
// Prints "first frame" once it has painted for the first time.

#include "first_frame_reporter.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFont inter(int pixelSize, int weight)
{
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Inter")});
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

template <typename W>
W *withFont(W *widget, int pixelSize, int weight)
{
    widget->setFont(inter(pixelSize, weight));
    return widget;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setFont(inter(14, 400));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setGeometry(10, 10, 1280, 720);

    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette brand = page->palette();
    brand.setColor(QPalette::Window, QColor(0x25, 0x63, 0xEB));
    brand.setColor(QPalette::WindowText, Qt::white);
    page->setPalette(brand);
    auto *column = new QWidget(page);
    column->setFixedWidth(440);
    auto *layout = new QVBoxLayout(column);
    layout->addWidget(withFont(new QLabel(QStringLiteral("Quillbury")), 32, 800));
    layout->addWidget(withFont(new QLabel(QStringLiteral("Sign in with your account")), 15, 500));

    auto *card = new QFrame;
    card->setAutoFillBackground(true);
    QPalette white = card->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    card->setPalette(white);
    auto *form = new QVBoxLayout(card);
    form->setContentsMargins(26, 26, 26, 26);
    form->addWidget(withFont(new QLabel(QStringLiteral("Welcome Back")), 22, 800));
    form->addWidget(withFont(new QLabel(QStringLiteral("Use your school credentials to continue")), 14, 400));
    form->addWidget(withFont(new QLabel(QStringLiteral("EMAIL / PHONE")), 12, 600));
    auto *identifier = withFont(new QLineEdit, 14, 400);
    identifier->setPlaceholderText(QStringLiteral("Enter registered email or phone"));
    form->addWidget(identifier);
    form->addWidget(withFont(new QLabel(QStringLiteral("PASSWORD")), 12, 600));
    auto *password = withFont(new QLineEdit, 14, 400);
    password->setPlaceholderText(QStringLiteral("Enter password"));
    password->setEchoMode(QLineEdit::Password);
    form->addWidget(password);
    form->addWidget(withFont(new QPushButton(QStringLiteral("Sign In")), 14, 800));
    layout->addWidget(card);
    layout->addWidget(withFont(new QPushButton(QStringLiteral("Add Your School")), 14, 800));

    auto *centre = new QVBoxLayout(page);
    centre->addStretch();
    centre->addWidget(column, 0, Qt::AlignHCenter);
    centre->addStretch();
    window.setCentralWidget(page);

    FirstFrameReporter firstFrame(&window);
    window.show();
    return app.exec();
}

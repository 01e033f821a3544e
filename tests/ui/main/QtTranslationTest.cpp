// What Qt draws itself speaks Japanese once its translation is installed,
// whatever the locale the test runs in.
#include "ui/main/QtTranslation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// An English word left: three Latin letters in a row. A Japanese text may
// keep its access key's letter, as in "元に戻す(&U)".
void verifyJapanese(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    QVERIFY2(!text.isEmpty(), "a text");
    QVERIFY2(!word.match(text).hasMatch(), qPrintable(text));
}

} // namespace

class QtTranslationTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY2(kumoroku::installQtJapanese(), "qt6-translations-l10n (scripts/deps.sh)");
        QVERIFY(kumoroku::installQtJapanese());
    }

    void fieldContextMenu()
    {
        QLineEdit field(QStringLiteral("text"));
        const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        int texts = 0;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // The shortcut after the tab is the same in every language.
            verifyJapanese(action->text().section(QLatin1Char('\t'), 0, 0));
            ++texts;
        }
        QCOMPARE(texts, 7); // Undo, Redo, Cut, Copy, Paste, Delete, Select All
    }

    void saveDialog()
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        for (const char* name : { "lookInLabel", "fileNameLabel", "fileTypeLabel" })
            verifyJapanese(dialog.findChild<QLabel*>(QLatin1String(name))->text());
        const auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        QCOMPARE(buttons->buttons().size(), 2); // Save, Cancel
        for (const QAbstractButton* button : buttons->buttons())
            verifyJapanese(button->text());
    }

    void tabStripScrollButtons()
    {
        QTabBar tabs;
        tabs.setUsesScrollButtons(true);
        tabs.addTab(QStringLiteral("1"));
        const QList<QToolButton*> scroll = tabs.findChildren<QToolButton*>();
        QCOMPARE(scroll.size(), 2);
        for (const QToolButton* button : scroll)
            verifyJapanese(button->accessibleName());
    }
};

QTEST_MAIN(QtTranslationTest)
#include "QtTranslationTest.moc"

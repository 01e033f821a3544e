#include "ui/progress/Form3.h"

#include "ui/progress/PictureBox.h"
#include "ui/progress/clsProgressBar.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <memory>

using kumoroku::clsProgressBar;
using kumoroku::Form3;
using kumoroku::ProgressBarError;

class Form3Test : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_cancels = 0;
        m_form = std::make_unique<Form3>();
        connect(m_form.get(), &Form3::cancelRequested, this, [this] { ++m_cancels; });
    }
    void cleanup() { m_form.reset(); }

    void createdHiddenWithItsControls()
    {
        QVERIFY(!m_form->isVisible());
        QVERIFY(m_form->isWindow());
        QCOMPARE(m_form->parentWidget(), nullptr);
        QVERIFY(!m_form->isModal());
        QCOMPARE(m_form->windowTitle(), QStringLiteral(u"プロバイダーを検索しています"));
        QCOMPARE(m_form->size(), QSize(317, 126));

        QCOMPARE(m_form->Label1()->text(), QStringLiteral(u"プロバイダーを検索しています。"));
        QCOMPARE(m_form->Label2()->text(), QStringLiteral(u"しばらくお待ちください . . ."));
        QCOMPARE(m_form->Label1()->pos(), QPoint(16, 8));
        QCOMPARE(m_form->Label2()->pos(), QPoint(16, 24));
        for (const QLabel* label : { m_form->Label1(), m_form->Label2() }) {
            QVERIFY(label->width() >= label->sizeHint().width()); // never cut off
        }
        QCOMPARE(m_form->Picture1()->geometry(), QRect(16, 48, 289, 25));
        QCOMPARE(m_form->Picture1()->contentsRect(), QRect(2, 2, 285, 21));
        QCOMPARE(m_form->cmdCancel()->geometry(), QRect(96, 88, 121, 25));
        QCOMPARE(m_form->cmdCancel()->text(), QStringLiteral(u"キャンセル(&C)"));
    }

    void titleBarOffersNoClose()
    {
        const Qt::WindowFlags flags = m_form->windowFlags();
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinMaxButtonsHint));
    }

    void busyPointerAndNoDefaultButton()
    {
        QCOMPARE(m_form->cursor().shape(), Qt::BusyCursor);
        QCOMPARE(m_form->cmdCancel()->cursor().shape(), Qt::BusyCursor);
        QCOMPARE(m_form->Picture1()->cursor().shape(), Qt::BusyCursor);
        QVERIFY(!m_form->cmdCancel()->isDefault());
        QVERIFY(!m_form->cmdCancel()->autoDefault());
    }

    void eachWayOfPressingCancelStops_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("click") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("Alt+C") << 2;
    }
    void eachWayOfPressingCancelStops()
    {
        QFETCH(int, way);
        m_form->showProgress();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        switch (way) {
        case 0:
            QTest::mouseClick(m_form->cmdCancel(), Qt::LeftButton);
            break;
        case 1:
            QTest::keyClick(m_form.get(), Qt::Key_Escape);
            break;
        default:
            QTest::keyClick(m_form.get(), Qt::Key_C, Qt::AltModifier);
            break;
        }
        // The access key presses the button with a short animation.
        QTRY_COMPARE(m_cancels, 1);
        QVERIFY(m_form->isVisible()); // the search hides it, not the button
    }

    void enterPressesNothing()
    {
        m_form->showProgress();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QTest::keyClick(m_form.get(), Qt::Key_Return);
        QTest::keyClick(m_form.get(), Qt::Key_Enter);
        QCOMPARE(m_cancels, 0);
    }

    // Each press asks again (the window makes one stop of them), and the
    // bar's picture stays as it was.
    void severalPressesLeaveTheBar()
    {
        clsProgressBar& bar = m_form->progressBar();
        bar.setValue(40);
        const QImage picture = m_form->Picture1()->image().copy();
        m_form->showProgress();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QTest::mouseClick(m_form->cmdCancel(), Qt::LeftButton);
        QTest::keyClick(m_form.get(), Qt::Key_Escape);
        QTest::mouseClick(m_form->cmdCancel(), Qt::LeftButton);
        QCOMPARE(m_cancels, 3);
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->Picture1()->image(), picture);
        QCOMPARE(bar.Value(), 40);
    }

    void closeFromTheWindowSystemIsRefused()
    {
        m_form->showProgress();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // What the window system sends to the window when the user asks it to close.
        QCloseEvent request;
        QCoreApplication::sendEvent(m_form->windowHandle(), &request);
        QVERIFY(!request.isAccepted());
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_cancels, 0);
    }

    // A dialog type would make the window system tie it to an owner (the
    // program's leader window at least) and minimise them together.
    void shownAsAWindowOfItsOwn()
    {
        m_form->showProgress();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(m_form->windowType(), Qt::Window);
        QCOMPARE(m_form->parentWidget(), nullptr);
        QCOMPARE(m_form->windowHandle()->transientParent(), nullptr);
    }

    // A window manager slower than a short search may activate the dialog
    // after it has hidden; it says so, so that the main window takes the
    // keys back. An activation while shown is the ordinary one.
    void activationAfterHidingIsTold()
    {
        int told = 0;
        connect(m_form.get(), &Form3::activatedWhileHidden, this, [&told] { ++told; });
        m_form->showProgress();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QEvent shownActivation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(m_form.get(), &shownActivation);
        QCOMPARE(told, 0);
        m_form->hide();
        QEvent lateActivation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(m_form.get(), &lateActivation);
        QCOMPARE(told, 1);
    }

    void hidingKeepsTheBarsPicture()
    {
        clsProgressBar& bar = m_form->progressBar();
        bar.setMax(1750);
        bar.setValue(875);
        m_form->showProgress();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        const QImage shown = m_form->Picture1()->grab().toImage();
        m_form->hide();
        QVERIFY(m_form->Picture1()->autoRedraw());
        m_form->showProgress();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(m_form->Picture1()->grab().toImage(), shown);
    }

    void centredFirstThenStaysWhereMoved()
    {
        m_form->showProgress();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        const QPoint centre = m_form->screen()->geometry().center();
        // Before the first showing the frame's margins are not yet known.
        QVERIFY((m_form->frameGeometry().center() - centre).manhattanLength() <= 8);

        const QPoint moved = m_form->pos() + QPoint(-40, 30);
        m_form->move(moved);
        m_form->hide();
        m_form->showProgress();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(m_form->pos(), moved);
    }

    // The main window deletes the dialog when it closes; the bar outlives it.
    void barSurvivesTheDialog()
    {
        clsProgressBar bar;
        bar.setTarget(m_form->Picture1());
        m_form->showProgress();
        m_form.reset();
        QVERIFY_THROWS_EXCEPTION(ProgressBarError, bar.setValue(10));
    }

private:
    int m_cancels = 0;
    std::unique_ptr<Form3> m_form;
};

QTEST_MAIN(Form3Test)
#include "Form3Test.moc"

// A small window for the dictation tests: a text field, a password field and a label, in
// its own process so that the accessibility service can ask it questions while the test
// process waits. Every change of the fields is written to the report file as one JSON
// object, replaced atomically:
//
//   DictationTestWindow --report FILE [--focus text|password|label] [--prefill TEXT] [--select-last N]
//                       [--password-focus-on FILE]
//
// With --password-focus-on, the password field takes the focus once FILE appears, as a prompt
// that grabs the focus or a click on a login field does while the dictation key is held.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setApplicationName("DictationTestWindow");
    QString report;
    QString focus = "text";
    QString prefill;
    int selectLast = 0;
    QString passwordFocusOn;
    const QStringList arguments = application.arguments();
    for (int index = 1; index + 1 < arguments.size(); index += 2) {
        if (arguments[index] == "--report") report = arguments[index + 1];
        if (arguments[index] == "--focus") focus = arguments[index + 1];
        if (arguments[index] == "--prefill") prefill = arguments[index + 1];
        if (arguments[index] == "--select-last") selectLast = arguments[index + 1].toInt();
        if (arguments[index] == "--password-focus-on") passwordFocusOn = arguments[index + 1];
    }

    QWidget window;
    window.setWindowTitle("Dictation test window");
    auto* layout = new QVBoxLayout(&window);
    auto* text = new QLineEdit(&window);
    text->setAccessibleName("text field");
    auto* password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName("password field");
    auto* label = new QLabel("Nothing to type in", &window);
    label->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(text);
    layout->addWidget(password);
    layout->addWidget(label);

    const auto write = [&] {
        if (report.isEmpty()) return;
        QSaveFile file(report);
        if (!file.open(QIODevice::WriteOnly)) return;
        QJsonObject object{{"text", text->text()},
                           {"password", password->text()},
                           {"focus", text->hasFocus() ? "text" : password->hasFocus() ? "password" : "other"}};
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
        file.commit();
    };
    QObject::connect(text, &QLineEdit::textChanged, write);
    QObject::connect(password, &QLineEdit::textChanged, write);

    text->setText(prefill);
    window.resize(400, 160);
    window.show();
    window.activateWindow();
    QWidget* target = focus == "password" ? static_cast<QWidget*>(password)
                      : focus == "label"  ? static_cast<QWidget*>(label)
                                          : static_cast<QWidget*>(text);
    target->setFocus();
    // Selected from left to right, as a drag or a double click leaves it: the cursor ends up
    // after the selection.
    if (selectLast > 0) text->setSelection(static_cast<int>(text->text().size()) - selectLast, selectLast);
    // Report once the window has the keyboard focus, so the test knows it can start.
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, &window, [&] {
        if (!window.isActiveWindow()) return;
        ready.stop();
        write();
    });
    ready.start(50);
    QTimer moveFocus;
    QObject::connect(&moveFocus, &QTimer::timeout, &window, [&] {
        if (!QFileInfo::exists(passwordFocusOn)) return;
        moveFocus.stop();
        password->setFocus();
        write();
    });
    if (!passwordFocusOn.isEmpty()) moveFocus.start(20);
    return application.exec();
}

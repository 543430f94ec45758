#include <gtest/gtest.h>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "AppTest.h"
#include "app/DataFolder.h"
#include "app/MainWindow.h"
#include "app/NetworkSettings.h"
#include "app/Settings.h"
#include "support/GuiTest.h"
#include "support/ScriptedPrompts.h"

namespace kvalor::apptest {
namespace {

using SettingsTest = AppTest;

TEST_F(SettingsTest, OkStoresBothSettingsAndAnnouncesTheFontSize) {
    TfmKvalor window;
    TfmSetting& settings = window.SettingDialog();
    std::vector<int> announced;
    QObject::connect(&settings, &TfmSetting::fontSizeChanged,
                     [&announced](int size) { announced.push_back(size); });
    kvalorRoot().SetFontSize(10);
    ScriptedPrompts prompts;
    prompts.expectModal<TfmSetting>([](TfmSetting& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Установки");
        EXPECT_EQ(dialog.findChild<QTabWidget*>("pcSettings")->tabText(0), "Общие");
        EXPECT_EQ(dialog.findChild<QTabWidget*>("pcSettings")->currentIndex(), 0);
        EXPECT_EQ(dialog.findChild<QLineEdit*>("edFontSize")->text(), "10");
        EXPECT_TRUE(dialog.findChild<QCheckBox*>("chbAutoSplitName")->isChecked());
        EXPECT_EQ(dialog.findChild<QCheckBox*>("chbAutoSplitName")->text(),
                  "автоматически разносить ФИО");
        // A settings file without the network keys: the file mode, its fields idle.
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("chbNetworkMode")->isChecked());
        EXPECT_TRUE(dialog.findChild<QCheckBox*>("chbNetworkMode")->isEnabled());
        EXPECT_FALSE(dialog.findChild<QLineEdit*>("edAddress")->isEnabled());
        EXPECT_FALSE(dialog.findChild<QLineEdit*>("edPort")->isEnabled());
        dialog.findChild<QLineEdit*>("edFontSize")->setText("14");
        dialog.findChild<QCheckBox*>("chbAutoSplitName")->setChecked(false);
        click(dialog, "btnOk");
    });
    trigger(window.actSetting());
    EXPECT_EQ(kvalorRoot().FontSize(), 14);
    EXPECT_FALSE(kvalorRoot().AutoSplitName());
    EXPECT_EQ(announced, std::vector<int>{14});

    // The next showing starts from the stored values.
    prompts.expectModal<TfmSetting>([](TfmSetting& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>("edFontSize")->text(), "14");
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("chbAutoSplitName")->isChecked());
        dialog.reject();
    });
    trigger(window.actSetting());
    EXPECT_TRUE(prompts.finished());
}

TEST_F(SettingsTest, NothingIsAppliedWithoutAWholeNumberOrWithoutOk) {
    TfmKvalor window;
    TfmSetting& settings = window.SettingDialog();
    int announced = 0;
    QObject::connect(&settings, &TfmSetting::fontSizeChanged, [&announced] { ++announced; });
    kvalorRoot().SetFontSize(9);
    ScriptedPrompts prompts;
    for (const char* text : {"", "12.5", "двенадцать", "12pt"}) {
        prompts.expectModal<TfmSetting>([text](TfmSetting& dialog) {
            dialog.findChild<QLineEdit*>("edFontSize")->setText(QString::fromUtf8(text));
            dialog.findChild<QCheckBox*>("chbAutoSplitName")->setChecked(false);
            click(dialog, "btnOk");
            EXPECT_FALSE(dialog.isVisible());
        });
        trigger(window.actSetting());
        EXPECT_EQ(kvalorRoot().FontSize(), 9) << text;
        EXPECT_TRUE(kvalorRoot().AutoSplitName()) << text;
    }
    // Closed with its close button: nothing either.
    prompts.expectModal<TfmSetting>([](TfmSetting& dialog) {
        dialog.findChild<QLineEdit*>("edFontSize")->setText("20");
        dialog.close();
    });
    trigger(window.actSetting());
    EXPECT_EQ(kvalorRoot().FontSize(), 9);
    EXPECT_EQ(announced, 0);
    // A size that is not a whole number is dropped without a message.
    EXPECT_EQ(prompts.seen().size(), 5u);
}

TEST_F(SettingsTest, FontFieldIsReadyForTypingAndTheSizeIsBounded) {
    TfmKvalor window;
    kvalorRoot().SetFontSize(10);
    ScriptedPrompts prompts;
    // The field has the keyboard with its text selected: typing replaces it.
    prompts.expectModal<TfmSetting>([](TfmSetting& dialog) {
        EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QLineEdit*>("edFontSize"));
        EXPECT_EQ(dialog.findChild<QLineEdit*>("edFontSize")->selectedText(), "10");
        pressKey(dialog.findChild<QLineEdit*>("edFontSize"), Qt::Key_7, Qt::NoModifier, "7");
        pressKey(dialog.findChild<QLineEdit*>("edFontSize"), Qt::Key_Return);
    });
    trigger(window.actSetting());
    EXPECT_EQ(kvalorRoot().FontSize(), 7);

    for (const auto& [typed, stored] : {std::pair{"60", 36}, {"5", 6}, {"0", 6}, {"36", 36}}) {
        prompts.expectModal<TfmSetting>([typed = typed](TfmSetting& dialog) {
            dialog.findChild<QLineEdit*>("edFontSize")->setText(typed);
            click(dialog, "btnOk");
        });
        trigger(window.actSetting());
        EXPECT_EQ(kvalorRoot().FontSize(), stored) << typed;
    }
    EXPECT_TRUE(prompts.finished());
}

TEST_F(SettingsTest, UnsetFontSizeStartsFromTheDialogsOwn) {
    TfmSetting settings;
    kvalorRoot().SetFontSize(0);
    ScriptedPrompts prompts;
    prompts.expectModal<TfmSetting>([](TfmSetting& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>("edFontSize")->text(),
                  QString::number(dialog.font().pointSize()));
        dialog.reject();
    });
    prompts.runModal(settings);
    EXPECT_EQ(kvalorRoot().FontSize(), settings.font().pointSize());
}

TEST_F(SettingsTest, NetworkModeIsStoredAndChosenForTheNextStart) {
    TfmSetting settings;
    ScriptedPrompts prompts;
    // A port that is none is refused; then the mode is stored, without any password.
    prompts.expectModal<TfmSetting>([](TfmSetting& dialog) {
        EXPECT_FALSE(dialog.findChild<QLabel*>("lblNextStart")->text().isEmpty());
        dialog.findChild<QCheckBox*>("chbNetworkMode")->setChecked(true);
        EXPECT_TRUE(dialog.findChild<QLineEdit*>("edPort")->isEnabled());
        dialog.findChild<QLineEdit*>("edAddress")->setText(" db.school ");
        dialog.findChild<QLineEdit*>("edPort")->setText("70000");
        click(dialog, "btnOk");
        EXPECT_TRUE(dialog.isVisible());
        dialog.findChild<QLineEdit*>("edPort")->setText("");
        dialog.findChild<QLineEdit*>("edAddress")->setText("postgresql://kv:secret@db.school");
        click(dialog, "btnOk");
        dialog.findChild<QLineEdit*>("edAddress")->setText(" db.school ");
        click(dialog, "btnOk");
    });
    prompts.expectInform("Порт - целое число от 1 до 65535 (пусто - 5432)");
    prompts.expectInform(
        "Пароль в настройках не хранится: уберите его из адреса и укажите в "
        "файле ~/.pgpass или в переменной PGPASSWORD");
    prompts.runModal(settings);
    EXPECT_TRUE(prompts.finished());
    QFile written(folderFile(kSettingsFileName));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "[Network]\nAddress=db.school\nEnabled=true\nPort=\n");
    written.close();

    // --server, else KVALOR_SERVER, else the settings file when its mode is on.
    const std::vector<std::tuple<QByteArray, QStringList, QString, QString>> cases = {
        {"[Setting]\nFormFont=12\n", {}, {}, "файл"},
        {"[Network]\nEnabled=false\nAddress=db\nPort=6000\n", {}, {}, "файл"},
        {"[Network]\nEnabled=true\nAddress=db\nPort=6000\n", {}, {}, "db:6000"},
        {"[Network]\nEnabled=true\n", {}, {}, ":"},
        {"[Network]\nEnabled=true\nAddress=db\n", {}, "10.0.0.5", "10.0.0.5:"},
        {"", {"--server", "postgresql://a@db/kv"}, "10.0.0.5", "postgresql://a@db/kv:"},
        {"[Network]\nEnabled=false\n", {"--server=db2"}, {}, "db2:"},
    };
    for (const auto& [text, arguments, environment, expected] : cases) {
        ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        written.write(text);
        written.close();
        const std::optional<ServerAddress> server =
            ChooseServer(ParseStartOptions(arguments, {}, environment).server,
                         ReadNetworkSettings(written.fileName()));
        EXPECT_EQ(server ? server->address + ":" + server->port : "файл", expected) << text.data();
    }
    EXPECT_EQ(ShownAddress("postgresql://kv:secret@db/kv?password=x&sslmode=require"),
              "postgresql://kv@db/kv?sslmode=require");
    EXPECT_EQ(ParseStartOptions({"--server"}, {}, "db").error,
              "После --server не указан адрес сервера");
}

}  // namespace
}  // namespace kvalor::apptest

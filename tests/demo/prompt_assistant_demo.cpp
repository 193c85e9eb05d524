// The AI prompt assistant for looking at it under Xvfb: signed in at the fake
// AI proxy, with two text models, a price, an assistant system prompt, and a
// "New Prompt" request answered by the fake.
//   prompt_assistant_demo [seconds]   (quits after the given time, default: stays)
#include "api_proxy.h"
#include "dialog_prompt_ai.h"
#include "fake_ai_proxy.h"
#include "system_prompt_file_store.h"
#include "system_prompt_settings_keys.h"
#include "system_text_edit.h"

#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tl::apply_dark_look(app);
    // The font is registered from the resources before it is chosen by name, so it need not be
    // installed on the machine.
    QFontDatabase::addApplicationFont(QStringLiteral(":/images/FreeSans.ttf"));
    QApplication::setFont(QFont(QStringLiteral("FreeSans"), 12));

    // Declared before the settings, so the folder is removed only after they have written their
    // file into it.
    QTemporaryDir data;
    QSettings settings(data.filePath("settings.ini"), QSettings::IniFormat);
    const QString folder = data.filePath("systemprompts/assistant");
    {
        tl::SystemPromptFileStore store;
        store.setStoragePath(folder);
        // The id has to match the selected id stored below, and both must be in place before the
        // dialog is built.
        store.upsert({"demo-1", "Photographic", "Write one paragraph for a photorealistic image model."});
    }
    settings.setValue(system_prompt_settings_keys::kSelectedIdAssistant, "demo-1");

    vireo_test::fake_ai_proxy fake;
    fake.texts = QStringList{
        "A snow fox curled beside a stone lantern in a quiet mountain village at night, warm amber light "
        "spilling across fresh snow, soft blue moonlight on the rooftops, shallow depth of field, 35 mm film "
        "grain, cinematic composition."};
    // Queued connections, such as the one below, need their argument types registered with Qt.
    tl::api_proxy::base_service::register_metatypes();
    tl::api_proxy::api_proxy proxy;

    const QString gpt = QStringLiteral("8d925826ce222c831e8b0c65e005b96c3539b945");
    const DialogPromptAI::ModelList models{{gpt, "Chat GPT 4.1"},
                                           {"a485b3ff1a3fa504a5a9153b2890f0cca8a828ca", "Claude Opus 4.8 Standard"}};
    DialogPromptAI dialog(&proxy, gpt, models, &settings, folder);
    dialog.setModelTokenPrices({{gpt, 3}});
    dialog.setPromptToBeEdited(QStringLiteral("a fox in the snow"));
    dialog.setCommandText(QStringLiteral("Make it a cinematic night scene with warm lantern light."));
    dialog.resize(560, 640);
    dialog.move(40, 40);

    bool asked = false;
    // Connected before init and set_auth, so the first model list is not missed. Being queued, the
    // click runs from the event loop after the proxy's signal has returned.
    QObject::connect(
        &proxy, &tl::api_proxy::base_service::available_models_changed, &dialog,
        [&dialog, &asked] {
            // The signal may come again; only its first arrival sends a request.
            if (!asked)
                dialog.newPromptButton()->click();
            asked = true;
        },
        Qt::QueuedConnection);
    proxy.init(fake.root());
    proxy.set_auth(QStringLiteral("token-1"), QStringLiteral("account-1"));
    dialog.show();

    if (argc > 1)
        QTimer::singleShot(std::atoi(argv[1]) * 1000, &app, &QApplication::quit);
    return app.exec();
}

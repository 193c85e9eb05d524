// Stand-ins for the account service and the AI proxy on free loopback ports,
// so the program can be tried on a machine that reaches neither. Prints the
// roots as VIREO_ACCOUNT_ROOT=... and VIREO_PROXY_ROOT=... lines and the demo
// sign-in, then serves until it is stopped (SIGTERM ends it; it keeps no state).
#include "fake_account_server.h"
#include "fake_ai_proxy.h"
#include "fake_visualizer_catalogue.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

constexpr char demo_email[] = "demo@vireo.example";
constexpr char demo_password[] = "vireo-demo";

// The stand-ins answer for as long as they run: keep no log of requests.
void forget_requests(vireo_test::fake_http_server& http)
{
    QObject::connect(&http, &vireo_test::fake_http_server::request_received, &http, [&http] { http.clear_requests(); });
}

} // namespace

int main(int argc, char** argv)
{
    // Pictures are drawn without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    vireo_test::fake_account_server accounts;
    accounts.add_account(demo_email, {demo_password, 1001, "Demo", "User"});
    // A token stored by an earlier run stays valid.
    accounts.issue_token(demo_email);
    forget_requests(accounts.http);

    vireo_test::fake_ai_proxy proxy;
    proxy.draw_pictures = true;
    proxy.token_limit = 100000;
    proxy.reply_token_limit = 100000;
    proxy.subscription = QStringLiteral("Stand-in");
    // "1000,2000,3000": the first image requests are answered that late, to try cancelling.
    for (QString const& ms : qEnvironmentVariable("VIREO_STAND_IN_REPLY_DELAYS_MS").split(',', Qt::SkipEmptyParts))
        proxy.proxy_reply_delays_ms.enqueue(ms.toInt());
    vireo_test::fill_sample_visualizer_catalogue(proxy);
    forget_requests(proxy.http);

    if (accounts.http.port() == 0 || proxy.http.port() == 0) {
        std::fprintf(stderr, "vireo-stand-in-services: cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("VIREO_ACCOUNT_ROOT=%s\n", qPrintable(accounts.root()));
    std::printf("VIREO_PROXY_ROOT=%s\n", qPrintable(proxy.root()));
    std::printf("Demo sign-in: e-mail %s, password %s\n", demo_email, demo_password);
    std::fflush(stdout);
    return app.exec();
}

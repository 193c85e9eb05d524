#include "main_window.h"
#include "start_up.h"

#include "tl/app/application.h"

int main(int argc, char** argv)
{
    vireo::start_up_before_application();
    tl::application<MainWindow> app(argc, argv);
    vireo::start_up_with_application(app, [&app](MainWindow* window) { app.set_main_window(window); });
    return app.exec();
}

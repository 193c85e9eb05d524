#include "main_window.h"
#include "service_roots.h"
#include "start_up.h"

#include "tl/app/application.h"

int main(int argc, char** argv)
{
    vireo::start_up_before_application();
    // Credentials never go to a root that could read them on the way.
    if (!vireo::refused_service_root_variables().isEmpty())
        return 2;
    tl::application<MainWindow> app(argc, argv);
    if (!vireo::start_up_with_application(app, [&app](MainWindow* window) { app.set_main_window(window); }))
        return 1;
    return app.exec();
}

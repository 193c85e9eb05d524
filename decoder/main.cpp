// The decoder helper: decodes outside picture bytes for the program, which
// starts it and talks to it over a socket (tl/decoder).
#include "tl/decoder/decoder_service.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Qt's image readers find their plug-ins through the application.
    QCoreApplication application(argc, argv);
    return tl::decoder::run_decoder_service(argc, argv);
}

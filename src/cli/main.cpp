// embossa-render: the viewer's relief, rendered once into a file.
#include "cli/render_cli.h"

int main(int argc, char** argv) { return render_main(argc, argv); }

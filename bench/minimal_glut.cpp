// The least a GLUT program does to put a window on screen: a double-buffered
// RGB window of the given size, cleared to grey and swapped. The opening
// benchmark measures it beside the viewer, as the floor of what opening a
// window costs on the display.
//
//   embossa-minimal-glut WIDTH HEIGHT
#include <GL/freeglut.h>

#include <cstdlib>

static void on_display() {
  glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glutSwapBuffers();
}

int main(int argc, char** argv) {
  const int width = argc > 2 ? std::atoi(argv[1]) : 640;
  const int height = argc > 2 ? std::atoi(argv[2]) : 480;
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
  glutInitWindowSize(width, height);
  glutCreateWindow("minimal");
  glutDisplayFunc(on_display);
  glutMainLoop();
}

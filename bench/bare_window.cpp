// The yardstick for the window's first frame: a bare window of the same size and libraries
// (GLFW, an OpenGL 3.3 core context) that clears its first frame in three colours and shows it.
// With ORVELANT_TEST_CHANNEL set it writes a one-line text map there after that frame, as the
// window does, so bench/first_frame.py times both the same way.
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>

int main() {
  if (!glfwInit()) return 1;
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
  GLFWwindow* w = glfwCreateWindow(1440, 900, "Orvelant", nullptr, nullptr);
  if (!w) return 1;
  glfwMakeContextCurrent(w);
  glfwSwapInterval(1);
  int fw = 0, fh = 0;
  glfwGetFramebufferSize(w, &fw, &fh);
  const float colours[3][3] = {{0.05f, 0.06f, 0.08f}, {0.2f, 0.5f, 0.45f}, {0.8f, 0.8f, 0.7f}};
  glEnable(GL_SCISSOR_TEST);
  for (int i = 0; i < 3; ++i) {
    glScissor(fw * i / 3, 0, fw / 3 + 1, fh);
    glClearColor(colours[i][0], colours[i][1], colours[i][2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glfwSwapBuffers(w);
  if (const char* map = std::getenv("ORVELANT_TEST_CHANNEL")) {
    if (std::FILE* f = std::fopen(map, "w")) {
      std::fputs("passes=1\n300\t400\t1000\t420\t0\t0\t1440\t900\t#ffffffff\tbare\n", f);
      std::fclose(f);
    }
  }
  while (!glfwWindowShouldClose(w)) glfwWaitEventsTimeout(0.1);
  glfwTerminate();
  return 0;
}

#pragma once
// QUILLBURY_REPORT_FIRST_FRAME=1: prints "first frame" on standard output once the window has
// shown its first frame, with the processor time the process had used by then ("first frame
// cpu-ms 41.7"): work that waits for the first frame starts right after and is not in it. The
// start-up benchmark waits for it, from the program and from its bare yardstick window alike.
// With QUILLBURY_FIRST_FRAME_PICTURE naming a PNG file, the window is then drawn into that file
// and "first frame picture" is printed: the benchmark compares what the two windows show. With
// QUILLBURY_LATER_PICTURE naming one too, the window is drawn into it again
// QUILLBURY_LATER_PICTURE_MS milliseconds after the first frame, and "later picture" is printed.

#include "core/first_paint_watch.h"

#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <ctime>

class FirstFrameReporter
{
public:
    explicit FirstFrameReporter(QWidget *window)
        : m_watch(window, [window] {
              timespec cpu{};
              clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
              std::printf("first frame cpu-ms %.3f\n", double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
              std::fflush(stdout);
              const QString picture = qEnvironmentVariable("QUILLBURY_FIRST_FRAME_PICTURE");
              if (!picture.isEmpty() && window->grab().save(picture, "PNG")) {
                  std::printf("first frame picture\n");
                  std::fflush(stdout);
              }
              const QString later = qEnvironmentVariable("QUILLBURY_LATER_PICTURE");
              if (!later.isEmpty()) {
                  QTimer::singleShot(qEnvironmentVariableIntValue("QUILLBURY_LATER_PICTURE_MS"), window, [window, later] {
                      if (window->grab().save(later, "PNG")) {
                          std::printf("later picture\n");
                          std::fflush(stdout);
                      }
                  });
              }
          })
    {
    }

private:
    qb::FirstPaintWatch m_watch;
};

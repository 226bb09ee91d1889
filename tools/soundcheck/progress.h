// Progress lines for long renders: nothing for a render that ends within the first
// second, then one INFO line a second, and a last line at the end.
//
// Example:
//   Progress progress("out/x.wav", 180.0);   // 180 seconds of sound to render
//   progress.update(0.25);   // after a second: "Rendering out/x.wav: 25% of 180.0 s"
//   progress.finish();       // if any line was logged: "Rendering out/x.wav: done"
#ifndef TOOLS_SOUNDCHECK_PROGRESS_H_
#define TOOLS_SOUNDCHECK_PROGRESS_H_

#include <functional>
#include <string>

namespace ostinato {

class Progress {
 public:
  // A clock in seconds; steady_clock's by default.
  using Clock = std::function<double()>;

  // Progress of rendering label, seconds of sound long, timed by clock; the first line
  // comes once quiet_seconds have passed since construction.
  Progress(std::string label, double seconds, Clock clock = {}, double quiet_seconds = 1.0);

  // Reports that the fraction done (0 to 1) is rendered: logs a line when the quiet time
  // is over and the last line is a second old or more.
  void update(double done);
  // Logs the last line when any line was logged before.
  void finish();

 private:
  std::string label_;
  double seconds_;
  Clock clock_;
  double next_line_;  // the clock's time from which the next line may come
  bool logged_ = false;
};

}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_PROGRESS_H_

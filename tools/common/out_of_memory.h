// Running out of memory, anywhere in a tool: one ERROR line that says at which stage,
// "out of memory while <stage>", the temporary file of a save under way removed, and exit
// status 1, instead of std::bad_alloc ending the program by abort with no word.
//
// Example:
//   handle_out_of_memory();                      // once, first thing in main
//   MemoryStage stage("reading the music text");  // until it goes out of scope
#ifndef TOOLS_COMMON_OUT_OF_MEMORY_H_
#define TOOLS_COMMON_OUT_OF_MEMORY_H_

namespace ostinato {

// Installs the new-handler described above, with a reserve of memory that it frees for
// the message; the stage is "starting" until a MemoryStage names another.
void handle_out_of_memory();

// Names what the tool does while it lives (a phrase after "while"), for the message of the
// out-of-memory handler; the stage before it comes back at its end. what must outlive it
// (a string literal).
class MemoryStage {
 public:
  explicit MemoryStage(const char* what);
  ~MemoryStage();
  MemoryStage(const MemoryStage&) = delete;
  MemoryStage& operator=(const MemoryStage&) = delete;

 private:
  const char* previous_;
};

}  // namespace ostinato

#endif  // TOOLS_COMMON_OUT_OF_MEMORY_H_

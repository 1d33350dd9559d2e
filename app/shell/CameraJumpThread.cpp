/*
 * Runs the camera jump on a thread of its own, between the dialog and the worker's shared data.
 * The dialog's calls only queue commands; the thread carries them out in order, takes reserved
 * probe frames and looks at intervals whether the worker names another jump file. Results go back
 * as a finished view and a queue of questions, each announced through the "changed" callback, and
 * a fitted transformation is published to the worker. The mutex guards the commands, questions,
 * view and quit flag, while the jump itself is touched only by the thread's own functions and
 * needs no lock.
 */
#include "app/shell/CameraJumpThread.h"


#include "core/DebugOutput.h"
#include "core/NumberText.h"
#include "core/Status.h"

namespace {

// How often Quit looks whether the thread has ended.
constexpr uint32_t kQuitPollMs = 10;

// "%10.3f" in any locale.
std::string ResidualText(double value)
{
    std::string text = FixedText(value, 3);
    // "1.234" gets five spaces in front; a text of ten or more characters is left whole.
    if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
    return text;
}

}  // namespace

CameraJumpThread::CameraJumpThread(VornThreadInterface* shared, Options options)
    : m_shared(shared), m_options(std::move(options))
{
}

// Unlike Quit, this waits without a limit, because a joinable std::thread must not be destroyed.
CameraJumpThread::~CameraJumpThread()
{
    {
        // The flag is set under the mutex, so the thread cannot miss the wake-up between testing
        // the flag and going to sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    // Its waits obey the quit: it ends once the file it may be reading answers.
    if (m_thread.joinable()) m_thread.join();
}

int CameraJumpThread::Start()
{
    // A second call while a thread is held starts no other and counts as success.
    if (m_thread.joinable()) return 0;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& error) {
        return error.code().value();
    }
    return 0;
}

// Returns false when the limit passes first. The thread is then still asked to end, and a later
// call or the destructor can join it.
bool CameraJumpThread::Quit(uint32_t limitMs)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (!m_thread.joinable()) return true;
    const Clock::TimePoint start = m_options.clock.Now();
    // std::thread has no join with a time limit, so the thread's own flag is polled and join is
    // called only once it is set.
    while (!m_ended.load()) {
        if (m_options.clock.ElapsedMs(start) >= int64_t{limitMs}) return false;
        m_options.clock.SleepMs(kQuitPollMs);
    }
    m_thread.join();
    return true;
}

bool CameraJumpThread::IsQuitAsked() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_quit;
}

void CameraJumpThread::Debug(const std::string& line) const
{
    if (m_options.debugOutput) {
        m_options.debugOutput(line);
    } else {
        DebugLine(line);
    }
}

// ---- Commands ----

void CameraJumpThread::Queue(QueuedCommand command)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.push_back(std::move(command));
    }
    m_wake.notify_all();
}

// The fields after the command are name, position, index and answer; a command fills only those it
// uses.
void CameraJumpThread::NewJump() { Queue({Command::kNewJump, {}, {}, 0, false}); }
void CameraJumpThread::ResetJump() { Queue({Command::kReset, {}, {}, 0, false}); }
void CameraJumpThread::DeleteCurrentPoint() { Queue({Command::kDelete, {}, {}, 0, false}); }
void CameraJumpThread::MarkCurrentPoint() { Queue({Command::kMark, {}, {}, 0, false}); }
void CameraJumpThread::SelectPoint(size_t index) { Queue({Command::kSelect, {}, {}, index, false}); }
void CameraJumpThread::FinishJump() { Queue({Command::kFinish, {}, {}, 0, false}); }
void CameraJumpThread::AnswerReplace(bool replace) { Queue({Command::kAnswer, {}, {}, 0, replace}); }

void CameraJumpThread::EditCurrentPoint(const std::string& name, const CVector& position)
{
    Queue({Command::kEdit, name, position, 0, false});
}

CameraJumpThread::View CameraJumpThread::GetView() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_view;
}

CameraJumpThread::Question CameraJumpThread::TakeQuestion()
{
    // Questions come out oldest first, and kNone says that the queue is empty.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_questions.empty()) return Question::kNone;
    const Question question = m_questions.front();
    m_questions.pop_front();
    return question;
}

void CameraJumpThread::Ask(Question question)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_questions.push_back(question);
    }
    // Called after the lock is released, so the callback may call GetView or TakeQuestion, which
    // lock the same mutex.
    if (m_options.changed) m_options.changed();
}

// ---- The thread ----

void CameraJumpThread::Run()
{
    // The first pass runs before any waiting, so the jump file is loaded at once and not after a
    // full check period.
    RunOnce();
    for (;;) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // While the dialog holds the probe frames they are taken at once;
        // otherwise only the commands and the file's check wake the thread.
        const auto pause = VornThreadInterface::GetDialogReservation() != 0 ? std::chrono::milliseconds(1)
                                                                             : m_options.fileCheckPeriod;
        m_wake.wait_for(lock, pause, [this] { return m_quit || !m_commands.empty(); });
        if (m_quit) {
            m_ended = true;
            return;
        }
        // RunOnce locks the mutex itself, and std::mutex cannot be locked twice by one thread.
        lock.unlock();
        RunOnce();
    }
}

void CameraJumpThread::RunOnce()
{
    if (!m_started) {
        // What the thread does first: the worker's jump file, loaded.
        m_started = true;
        Reset();
        m_lastFileCheck = m_options.clock.Now();
        m_private.exchange(m_shared, FETCH_JUMP_FILE);
        Load();
    }
    std::deque<QueuedCommand> commands;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The whole queue is taken in one step, so callers are not held up while a command saves a
        // file. Commands queued meanwhile wait for the next pass.
        commands.swap(m_commands);
    }
    for (const QueuedCommand& command : commands) Carry(command);
    // At most one frame is taken in a pass, and none while a replace question is open, so the held
    // position is not overwritten before its answer.
    if (VornThreadInterface::GetDialogReservation() != 0 && !m_holdsFrame) TakeFrame();
    if (m_options.clock.Now() - m_lastFileCheck >= m_options.fileCheckPeriod) CheckJumpFile();
}

void CameraJumpThread::Carry(const QueuedCommand& command)
{
    switch (command.command) {
    case Command::kNewJump:
        if (m_jump.NewJump() == CameraJump::kTooFewPoints) {
            // A refused new jump leaves the published transformation and the view as they were.
            Ask(Question::kNewJumpNotPossible);
            return;
        }
        m_private.JumpActive = 0;
        m_private.JumpTransformation = Frame();
        Publish();
        break;
    case Command::kReset:
        Reset();
        // Reset has already updated the view, so the common update at the end is skipped.
        return;
    case Command::kDelete:
        m_jump.DeleteCurrentPoint();
        break;
    case Command::kMark:
        m_jump.MarkCurrentPoint();
        break;
    case Command::kEdit:
        m_jump.EditCurrentPoint(command.name, command.position);
        break;
    case Command::kSelect:
        m_jump.SelectPoint(command.index);
        break;
    case Command::kFinish: {
        m_jump.FinishJump();
        const bool wasActive = m_private.JumpActive != 0;
        Frame frame;
        std::vector<double> residuals;
        const bool fitted = m_jump.ComputeJump(frame, residuals);
        m_private.JumpActive = fitted ? 1 : 0;
        m_private.JumpTransformation = frame;
        // A jump that was active and no longer fits must be published too, or the worker would go
        // on using the old transformation. If it was inactive and still is, there is nothing to
        // tell.
        if (wasActive || fitted) Publish();
        // Saving does not depend on the fit; it needs only a path, which stays empty until the
        // worker has named a file.
        if (!m_loadedPath.empty()) {
            Debug("CJumpThread::SaveJump() saving " + m_loadedPath + "\n");
            if (m_jump.Save(m_loadedPath) != 0) Debug("Failed to open file!\n");
        }
        break;
    }
    case Command::kAnswer:
        // An answer that comes after a reset, or a second one, finds no held frame and is ignored.
        if (!m_holdsFrame) return;
        m_holdsFrame = false;
        // Only a yes stores the held position over the measured one; a no just drops it.
        if (command.yes) BestEffort(m_jump.TakeFrame(m_heldOrigin, true) == CameraJump::kPointMeasured);
        break;
    }
    UpdateView();
}

void CameraJumpThread::TakeFrame()
{
    CProbeFrame frame;
    if (VornThreadInterface::PopReservedProbeFrame(frame) == 0) return;
    switch (m_jump.TakeFrame(frame.Origin)) {
    case CameraJump::kNoPointSelected:
        Ask(Question::kNoPointSelected);
        break;
    case CameraJump::kAllPointsMeasured:
        Ask(Question::kAllPointsMeasured);
        break;
    case CameraJump::kAlreadyMeasured:
        m_holdsFrame = true;
        m_heldOrigin = frame.Origin;
        Ask(Question::kReplaceMeasured);
        break;
    default:
        break;
    }
    UpdateView();
}

void CameraJumpThread::CheckJumpFile()
{
    m_lastFileCheck = m_options.clock.Now();
    m_private.exchange(m_shared, FETCH_JUMP_FILE);
    // An unchanged path is not loaded again, which keeps the points measured since the file was
    // loaded.
    if (m_private.JumpFile == m_loadedPath) {
        // The worker may have named another file and this one again before
        // this check saw the other: it still waits for this file, which is
        // the one loaded.
        m_private.exchange(m_shared, CLEAR_JUMP_FILE_CHANGED);
        return;
    }
    Reset();
    Load();
}

void CameraJumpThread::Load()
{
    // The path is kept even if loading fails, so the next check takes the file as known and does
    // not retry it.
    m_loadedPath = m_private.JumpFile;
    if (!m_loadedPath.empty() && m_jump.Load(m_loadedPath) == 0) {
        Debug("CJumpThread::LoadJump() loading " + m_loadedPath + "\n");
        Frame frame;
        std::vector<double> residuals;
        // A file whose points already give a fit makes the jump active without waiting for
        // FinishJump.
        if (m_jump.ComputeJump(frame, residuals)) {
            m_private.JumpActive = 1;
            m_private.JumpTransformation = frame;
            Publish();
        }
    }
    // The view first: whoever the cleared flag tells that the file was taken
    // (the worker's refresh, and through it the command side) finds it shown.
    UpdateView();
    m_private.exchange(m_shared, CLEAR_JUMP_FILE_CHANGED);
}

void CameraJumpThread::Reset()
{
    m_jump.Reset();
    m_holdsFrame = false;
    m_private.JumpTransformation = Frame();
    // The worker is told only if a jump was in force. The loaded path stays, so a later FinishJump
    // still saves to it.
    if (m_private.JumpActive != 0) {
        m_private.JumpActive = 0;
        Publish();
    }
    UpdateView();
}

void CameraJumpThread::Publish()
{
    // A thread asked to end waits no longer for a worker that may be gone.
    m_private.exchangeClosedLoop(m_shared, JUMP_UPDATE, m_options.publishTimeoutMs, m_options.clock,
                                 [this] { return IsQuitAsked(); });
}

void CameraJumpThread::UpdateView()
{
    // The view is built without the lock and only moved into place under it, so readers never see
    // it half filled.
    View view;
    view.points = m_jump.Points();
    view.names = m_jump.Names();
    view.jumpMode = m_jump.IsJumpMode();
    view.current = m_jump.CurrentIndex();
    view.loadedPath = m_loadedPath;
    view.residuals.assign(view.points.size(), std::string());
    Frame frame;
    std::vector<double> residuals;
    view.fitted = m_jump.ComputeJump(frame, residuals);
    // Counts the residuals used, since they are given only for fitted points. With points
    // disabled, measured, unmeasured and measured, the second point takes residual 0 and the
    // fourth takes residual 1.
    size_t next = 0;
    double sum = 0.0;
    for (size_t i = 0; i < view.points.size(); ++i) {
        if (view.points[i].state == CameraJump::kDisabled) {
            view.residuals[i] = "DISABLED";
        } else if (view.fitted && view.points[i].state == CameraJump::kMeasured && i < m_jump.NominalPoints().size() &&
                   next < residuals.size()) {
            view.residuals[i] = ResidualText(residuals[next]);
            sum += residuals[next];
            ++next;
        }
    }
    // Without a used residual the mean is 0, which avoids a division by zero; 0.2 and 0.4 give
    // 0.3.
    view.meanResidual = next > 0 ? sum / static_cast<double>(next) : 0.0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Raised by one with each update, so a reader can tell a new view from the one it has
        // already shown.
        view.version = m_view.version + 1;
        m_view = std::move(view);
    }
    if (m_options.changed) m_options.changed();
}

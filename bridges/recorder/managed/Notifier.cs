// Notices of the recorder to the user (the GIF frame-rate notice). The host
// can put its own notifier in ImageEncoder.Notifier; the default shows a
// modal message box where there is a display, and otherwise writes the
// notice to standard error and returns at once, so a headless process never
// waits for a click.
using System;
using System.Runtime.CompilerServices;
using System.Windows.Forms;

namespace KX.Zanquil.Post.ImageRecording
{
    public interface INotifier
    {
        // Shows an information notice with an OK button.
        void Show(string text, string caption);
    }

    public sealed class MessageBoxNotifier : INotifier
    {
        public void Show(string text, string caption)
        {
            if (HasDisplay())
            {
                try
                {
                    ShowMessageBox(text, caption);
                    return;
                }
                catch (Exception)
                {
                    // No usable display after all (a stale DISPLAY): fall back to the console.
                }
            }
            Console.Error.WriteLine(caption + ": " + text);
        }

        static bool HasDisplay()
        {
            if (Environment.OSVersion.Platform == PlatformID.Win32NT)
                return Environment.UserInteractive;
            return !string.IsNullOrEmpty(Environment.GetEnvironmentVariable("DISPLAY")) ||
                   !string.IsNullOrEmpty(Environment.GetEnvironmentVariable("WAYLAND_DISPLAY"));
        }

        // Kept apart so that Windows Forms loads only when a box is shown.
        [MethodImpl(MethodImplOptions.NoInlining)]
        static void ShowMessageBox(string text, string caption)
        {
            MessageBox.Show(text, caption, MessageBoxButtons.OK, MessageBoxIcon.Information);
        }
    }
}

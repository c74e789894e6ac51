// Modal results for the host application. In this system the class is a
// placeholder: every operation succeeds at once, reads and writes no file and
// keeps no state.
namespace KX.Models.Post.NativeMathLib
{
    public class ModalResultsGenerator
    {
        public ModalResultsGenerator()
        {
        }

        // True; writes no file.
        public bool WriteZQSSFile()
        {
            return true;
        }

        // True; produces no result.
        public bool GetModalPlotResults()
        {
            return true;
        }

        bool ReadTranslationalModeShape()
        {
            return true;
        }

        bool ReadRotationalModeShape()
        {
            return true;
        }
    }
}

// Contact-result mapping through PostSlv over a post-solver database written
// by the test: a fan-shaped polygon contact surface of four triangles over
// the unit square, the display group's two triangles under it.
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using KX.Models.Post;
using Mono.Data.Sqlite;
using Zq.Testing;

namespace KX.Models.Post.Tests
{
    [TestFixture]
    public class PostSlvContactTests
    {
        // The tables the post-solver's reader takes: key columns by name, the others by position.
        static readonly string[] Schema =
        {
            "VERSION (NAME TEXT, MAJOR INTEGER, MINOR INTEGER, PATCH INTEGER)",
            "CONTACT (ID_GLOBAL INTEGER, ID_LOCAL INTEGER, TYPE INTEGER, IGSEQ INTEGER, JGSEQ INTEGER, DIR_I REAL, DIR_J REAL)",
            "SURFACE (ID_SURFACE INTEGER, TYPE INTEGER, SFACE INTEGER, NFACE INTEGER)",
            "SURFACE_B (ID_SURFACE_B INTEGER, I1 INTEGER, I2 INTEGER, I3 INTEGER, I4 INTEGER, NKU INTEGER, NKV INTEGER, NCU INTEGER, NCV INTEGER, R9 REAL, R10 REAL, R11 REAL, R12 REAL)",
            "SURFACE_B_BASIS (ID_SURFACE_B INTEGER, SEQ INTEGER, KNOT REAL)",
            "SURFACE_B_CTRPT (ID_SURFACE_B INTEGER, X REAL, Y REAL, Z REAL)",
            "SURFACE_P (ID_SURFACE_P INTEGER, TYPE INTEGER, NCFACE INTEGER, NPARENT INTEGER, NCVERTEX INTEGER)",
            "SURFACE_P_FACE (ID_SURFACE_P INTEGER, ID INTEGER, PARENT INTEGER, NNODE INTEGER, N0 INTEGER, N1 INTEGER, N2 INTEGER, N3 INTEGER, ID0 INTEGER, ID1 INTEGER, ID2 INTEGER, ID3 INTEGER, ORIENT REAL)",
            "SURFACE_P_FACE_PARENT (ID_SURFACE_P INTEGER, ID INTEGER, NNODE INTEGER, N0 INTEGER, N1 INTEGER, N2 INTEGER, N3 INTEGER, N4 INTEGER, N5 INTEGER, N6 INTEGER, N7 INTEGER, ID0 INTEGER, ID1 INTEGER, ID2 INTEGER, ID3 INTEGER, ID4 INTEGER, ID5 INTEGER, ID6 INTEGER, ID7 INTEGER)",
            "SURFACE_P_VERTEX (ID_SURFACE_P INTEGER, ID INTEGER, FLAG INTEGER, X REAL, Y REAL, Z REAL)",
        };

        // Pair 5 on surface 0 (both sides); surface 0 is polygon surface 0: the
        // corners V0..V3 of the square and V4 = (0.5, 0.25, 0), fanned into
        // F0 = (0, 1, 4), F1 = (1, 2, 4), F2 = (2, 3, 4), F3 = (3, 0, 4).
        static readonly string[] Rows =
        {
            "VERSION VALUES ('pslv', 3, 1, 0)",
            "VERSION VALUES ('solver', 2024, 2, 7)",
            "CONTACT VALUES (5, 105, 7, 0, 0, 1.0, -1.0)",
            "SURFACE VALUES (0, 2, 0, 4)",
            "SURFACE_P VALUES (0, 2, 4, 0, 5)",
            "SURFACE_P_FACE VALUES (0, 0, -1, 3, 0, 1, 4, -1, 100, 101, 104, -1, 1.0)",
            "SURFACE_P_FACE VALUES (0, 1, -1, 3, 1, 2, 4, -1, 101, 102, 104, -1, 1.0)",
            "SURFACE_P_FACE VALUES (0, 2, -1, 3, 2, 3, 4, -1, 102, 103, 104, -1, 1.0)",
            "SURFACE_P_FACE VALUES (0, 3, -1, 3, 3, 0, 4, -1, 103, 100, 104, -1, 1.0)",
            "SURFACE_P_VERTEX VALUES (0, 200, 0, 0, 0, 0)",
            "SURFACE_P_VERTEX VALUES (0, 201, 0, 1, 0, 0)",
            "SURFACE_P_VERTEX VALUES (0, 202, 0, 1, 1, 0)",
            "SURFACE_P_VERTEX VALUES (0, 203, 0, 0, 1, 0)",
            "SURFACE_P_VERTEX VALUES (0, 204, 0, 0.5, 0.25, 0)",
        };

        string dir;
        string db;
        PostSlv slv;
        readonly double[] square = { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 };

        [SetUp]
        public void SetUp()
        {
            dir = Path.Combine(Path.GetTempPath(), "zq_postslv_" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(dir);
            db = Path.Combine(dir, "model.pslv");
            using (var c = new SqliteConnection("Data Source=" + db))
            {
                c.Open();
                foreach (string t in Schema)
                    Execute(c, "CREATE TABLE " + t);
                foreach (string r in Rows)
                    Execute(c, "INSERT INTO " + r);
            }
            slv = Model.NewPostSlv();
        }

        [TearDown]
        public void TearDown()
        {
            slv.Dispose();
            Directory.Delete(dir, true);
        }

        static void Execute(SqliteConnection c, string sql)
        {
            using (var command = new SqliteCommand(sql, c))
                command.ExecuteNonQuery();
        }

        ContactPairsInfo Pairs()
        {
            return new ContactPairsInfo
            {
                ContactInfos = new List<ContactInfo> { new ContactInfo { ID = 5, Type = 0, ActionIndex = 0, BaseIndex = 0 } },
            };
        }

        void Init(string path)
        {
            slv.Contact_Result_Init(path, Pairs(), new List<double[]> { square },
                                    new List<uint[]> { new uint[] { 0, 1, 2, 0, 2, 3 } }, new List<int> { 2 }, false);
        }

        // A point on F0 at (0.2, 0.3) with val_d (record value 9) of 6.
        static List<List<double[]>> PointOnF0()
        {
            var r = new double[41];
            r[9] = 6;
            r[35] = 0.4;  // face 0 after truncation
            r[37] = 0.2;
            r[38] = 0.3;
            return new List<List<double[]>> { new List<double[]> { r } };
        }

        [Test]
        public void MappingGivesTheWeightedValuesPerNode()
        {
            ContactPairsInfo pairs = Pairs();
            Assert.IsNull(slv.GetContactPairsInfo());
            slv.Contact_Result_Init(db, pairs, new List<double[]> { square },
                                    new List<uint[]> { new uint[] { 0, 1, 2, 0, 2, 3 } }, new List<int> { 2 }, false);
            Assert.IsTrue(ReferenceEquals(pairs, slv.GetContactPairsInfo()));
            // Kind 4 (weighted sum of val_d), side i only. F0's weights at (0.2, 0.3) are
            // V0 0.5, V1 0.2, V4 0.3, and V4 lies in T0 at (0.25, 0.25): nodes 0, 1, 2
            // carry 0.65, 0.275 and 0.075 of 6.
            var results = new List<Dictionary<int, double>> { new Dictionary<int, double>() };
            slv.Contact_Result_Calc(new List<double[]> { square }, 4, 1, PointOnF0(), results);
            Assert.AreSequenceEqual(new[] { 0, 1, 2 }, results[0].Keys);
            Assert.AreClose(3.9, results[0][0], 1e-12);
            Assert.AreClose(1.65, results[0][1], 1e-12);
            Assert.AreClose(0.45, results[0][2], 1e-12);
            // A dictionary that already holds a node index fails as the platform's add.
            Assert.Throws<ArgumentException>(
                () => slv.Contact_Result_Calc(new List<double[]> { square }, 4, 1, PointOnF0(), results));
            slv.Contact_Result_Release();
            slv.Contact_Result_Release();
        }

        [Test]
        public void ThrownIntegersArriveAsTheirErrorCode()
        {
            Init(db);
            var results = new List<Dictionary<int, double>> { new Dictionary<int, double>() };
            var e = Assert.Throws<ExternalException>(
                () => slv.Contact_Result_Calc(new List<double[]> { square }, 99, 1, PointOnF0(), results));
            Assert.AreEqual(1, e.ErrorCode);
            e = Assert.Throws<ExternalException>(() => Init(Path.Combine(dir, "missing.pslv")));
            Assert.AreEqual(14, e.ErrorCode);  // SQLite cannot open it
        }

        [Test]
        public void CalculationWithoutASuccessfulInitIsRefused()
        {
            var results = new List<Dictionary<int, double>> { new Dictionary<int, double>() };
            Action calc = () => slv.Contact_Result_Calc(new List<double[]> { square }, 4, 1, PointOnF0(), results);
            Assert.Throws<InvalidOperationException>(calc);
            Assert.Throws<ExternalException>(() => Init(Path.Combine(dir, "missing.pslv")));
            Assert.Throws<InvalidOperationException>(calc);
            Init(db);
            slv.Contact_Result_Release();
            Assert.Throws<InvalidOperationException>(calc);
        }

        [Test]
        public void HostDataThatDoesNotFitIsRefused()
        {
            var e = Assert.Throws<ArgumentOutOfRangeException>(
                () => slv.Contact_Result_Init(db, Pairs(), new List<double[]> { square },
                                              new List<uint[]> { new uint[] { 0, 1, 2, 0, 2, 4 } }, new List<int> { 2 },
                                              false));
            Assert.AreEqual("connectivitiesGroups[0]", e.ParamName);
            Assert.Throws<ArgumentException>(
                () => slv.Contact_Result_Init(db, Pairs(), new List<double[]> { square }, new List<uint[]>(),
                                              new List<int> { 2 }, false));
            Init(db);
            var results = new List<Dictionary<int, double>> { new Dictionary<int, double>() };
            e = Assert.Throws<ArgumentOutOfRangeException>(
                () => slv.Contact_Result_Calc(new List<double[]> { new double[11] }, 4, 1, PointOnF0(), results));
            Assert.AreEqual("nodesGroups[0]", e.ParamName);
            List<List<double[]>> points = PointOnF0();
            points[0][0][36] = double.NaN;
            e = Assert.Throws<ArgumentOutOfRangeException>(
                () => slv.Contact_Result_Calc(new List<double[]> { square }, 4, 1, points, results));
            Assert.AreEqual("contactPoints[0][0][36]", e.ParamName);
            points[0][0] = new double[40];
            Assert.Throws<ArgumentException>(
                () => slv.Contact_Result_Calc(new List<double[]> { square }, 4, 1, points, results));
        }
    }
}

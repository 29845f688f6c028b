// Shared, lazily built course surfaces and an independent brute-force ground oracle for the surface tests.
#pragma once

#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The course surface of a kind, built on first use once per test program.
inline const FKorvathCourseSurface& SharedCourseSurface(EKorvathCourseKind Kind)
{
    const auto Build = [](const FKorvathCourseLayout& Layout)
    {
        auto* Surface = new FKorvathCourseSurface();
        BuildCourseSurface(*Surface, Layout);
        return Surface;
    };
    switch (Kind)
    {
    case EKorvathCourseKind::Exhibition:
    {
        static const FKorvathCourseSurface* Surface = Build(GetExhibitionLayout());
        return *Surface;
    }
    case EKorvathCourseKind::ObstacleCourse:
    {
        static const FKorvathCourseSurface* Surface = Build(GetObstacleCourseLayout());
        return *Surface;
    }
    default:
    {
        static const FKorvathCourseSurface* Surface = Build(GetBasicTestLayout());
        return *Surface;
    }
    }
}

// The ground by its definition, scanning every top triangle near the point: the highest top at or below the
// limit, the later triangle on ties, the default floor otherwise. Triangles are bucketed by 1 m cells of their
// vertex bounds only to keep the scan affordable.
class FBruteForceGround
{
public:
    explicit FBruteForceGround(const FKorvathCourseSurface& InSurface) : Surface(InSurface)
    {
        const FKorvathCourseLayout& Layout = *Surface.Layout;
        CountX = static_cast<int>(std::ceil(Layout.MaxX - Layout.MinX)) + 1;
        CountY = static_cast<int>(std::ceil(Layout.MaxY - Layout.MinY)) + 1;
        Buckets.resize(static_cast<std::size_t>(CountX) * CountY);
        for (std::size_t I = 0; I < Surface.TopTriangles.size(); ++I)
        {
            const FKorvathCourseTriangle& T = Surface.TopTriangles[I];
            const int X0 = Bucket(std::min({T.V0.X, T.V1.X, T.V2.X}) - 1e-6, Layout.MinX, CountX);
            const int X1 = Bucket(std::max({T.V0.X, T.V1.X, T.V2.X}) + 1e-6, Layout.MinX, CountX);
            const int Y0 = Bucket(std::min({T.V0.Y, T.V1.Y, T.V2.Y}) - 1e-6, Layout.MinY, CountY);
            const int Y1 = Bucket(std::max({T.V0.Y, T.V1.Y, T.V2.Y}) + 1e-6, Layout.MinY, CountY);
            for (int Y = Y0; Y <= Y1; ++Y)
            {
                for (int X = X0; X <= X1; ++X)
                {
                    Buckets[static_cast<std::size_t>(Y) * CountX + X].push_back(static_cast<std::int32_t>(I));
                }
            }
        }
    }

    struct FAnswer
    {
        double Height;
        std::int64_t Triangle; // -1 = the default floor
    };

    FAnswer Sample(double X, double Y, double Limit) const
    {
        const FKorvathCourseLayout& Layout = *Surface.Layout;
        FAnswer Answer{Limit >= 0.0 ? 0.0 : -10000.0, -1};
        if (!(X >= Layout.MinX && X < Layout.MaxX && Y >= Layout.MinY && Y < Layout.MaxY))
        {
            return Answer;
        }
        const std::uint64_t Column = static_cast<std::uint64_t>(X - Layout.MinX);
        const std::uint64_t Row = static_cast<std::uint64_t>(Y - Layout.MinY);
        const std::vector<std::int32_t>& List =
            Buckets[static_cast<std::size_t>(Bucket(Y, Layout.MinY, CountY)) * CountX + Bucket(X, Layout.MinX, CountX)];
        for (const std::int32_t I : List) // ascending triangle numbers
        {
            const std::uint64_t Bounds = Surface.CoarseCellBounds[static_cast<std::size_t>(I)];
            if (Column < (Bounds & 0xffff) || Column > ((Bounds >> 16) & 0xffff) || Row < ((Bounds >> 32) & 0xffff) ||
                Row > ((Bounds >> 48) & 0xffff))
            {
                continue;
            }
            double Height = 0.0;
            if (GetTriangleHeightAt(Surface.TopTriangles[static_cast<std::size_t>(I)], X, Y, Height) &&
                Height <= Limit && Height >= Answer.Height)
            {
                Answer = {Height, I};
            }
        }
        return Answer;
    }

    // Highest brute-force ground over a grid of points covering the box.
    double HighestOver(double MinX, double MinY, double MaxX, double MaxY, double Limit, int Steps = 6) const
    {
        double Highest = -1e300;
        for (int I = 0; I <= Steps; ++I)
        {
            for (int J = 0; J <= Steps; ++J)
            {
                const double X = MinX + (MaxX - MinX) * I / Steps;
                const double Y = MinY + (MaxY - MinY) * J / Steps;
                Highest = std::max(Highest, Sample(X, Y, Limit).Height);
            }
        }
        return Highest;
    }

private:
    static int Bucket(double Value, double Origin, int Count)
    {
        return std::clamp(static_cast<int>(std::floor(Value - Origin)), 0, Count - 1);
    }

    const FKorvathCourseSurface& Surface;
    int CountX = 0;
    int CountY = 0;
    std::vector<std::vector<std::int32_t>> Buckets;
};

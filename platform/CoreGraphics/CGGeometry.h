/*
 * Plain value types for points, sizes and rectangles, zero by default and compared member by
 * member.
 */
#pragma once

struct CGPoint {
    double x = 0;
    double y = 0;
    bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    double width = 0;
    double height = 0;
    bool operator==(const CGSize&) const = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect&) const = default;
};

inline CGRect CGRectMake(double x, double y, double width, double height) {
    return CGRect{{x, y}, {width, height}};
}

inline bool CGRectContainsPoint(const CGRect& rect, const CGPoint& point) {
    /* The edges at the origin count as inside, the far ones do not: from x 0 with width 10, 0 is
       in and 10 is out. */
    return point.x >= rect.origin.x && point.y >= rect.origin.y &&
           point.x < rect.origin.x + rect.size.width && point.y < rect.origin.y + rect.size.height;
}

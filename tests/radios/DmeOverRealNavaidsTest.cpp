// The DME's own-frequency search over real radio geography: the stations of the world navaid data
// set around southern Germany sent as the host's VOR list, where 108.05 MHz belongs to two DMEs
// 89 nm apart (LRD near Lahr, SHD near Schwaebisch Hall). The nearer receivable one is shown, the
// farther never, and below the radio horizon neither.
#include "avionics/radios/Dme.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/VorListMessage.h"
#include "tools/gaugehost/world/GreatCircle.h"
#include "tools/gaugehost/world/RealNavaids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using avionics::Dme;
using avionics::DmeComputer;
using gaugehost::world::GeoPoint;
using gaugehost::world::GreatCircle;
using gaugehost::world::Navaid;
using gaugehost::world::NavaidKind;
using gaugehost::world::RealNavaids;

constexpr double FEET_PER_NM = GreatCircle::feetPerNm;
constexpr uint32_t SHARED_HZ = 108'050'000;

const Navaid& station(const std::vector<Navaid>& all, const char* ident) {
    const auto it = std::find_if(all.begin(), all.end(), [&](const Navaid& n) {
        return n.ident == ident && n.frequencyHz == SHARED_HZ && n.dme;
    });
    if (it == all.end()) {
        throw std::runtime_error(std::string("no station ") + ident + " on 108.05 in the data set");
    }
    return *it;
}

class DmeOverRealNavaids : public DeviceFixture {
protected:
    static void SetUpTestSuite() {
        navaids = new std::vector<Navaid>(RealNavaids::readFile(RealNavaids::builtInPath()).navaids);
    }
    static void TearDownTestSuite() {
        delete navaids;
        navaids = nullptr;
    }

    void SetUp() override {
        DeviceFixture::SetUp();
        // What a host sends for the area: every VHF station with a DME within 300 nm, as facility
        // entries (the strings stay alive in `navaids` for the message's making).
        std::vector<testing_host::VorEntry> entries;
        const GeoPoint area = middle();
        for (const Navaid& n : *navaids) {
            if (n.isVhf() && n.dme && GreatCircle::distanceNm(area, n.position) <= 300.0) {
                entries.push_back({n.ident.c_str(), n.frequencyHz, n.position.latitudeDegrees,
                                   n.position.longitudeDegrees, n.elevationFeet * 0.3048, 8u});
            }
        }
        ASSERT_GT(entries.size(), 20u);
        host.deliverMessage(testing_host::vorListMessage(entries));
        ASSERT_GE(avionics::SimEventBridge::instance().stations().count(SHARED_HZ), 2u);

        host.set("kn62OnOff", 1.0);
        host.set("kn62Function", static_cast<double>(Dme::Freq));
        host.set("Kn62InnerKnobPull", 0.0); // pushed in: 108.05 as stored
        std::string bytes(8, '\0');
        const int32_t mhz = 108;
        const int32_t hundredths = 5;
        std::memcpy(bytes.data(), &mhz, 4);
        std::memcpy(bytes.data() + 4, &hundredths, 4);
        TestHome::write(home->file("dme"), bytes);
        dme = std::make_unique<Dme>();
        dme->build(500.0f, 189.0f, noFamily, 46.0f);
        drive(*dme);
        run(*dme, 1000);
        ASSERT_TRUE(dme->lit());
        ASSERT_EQ(dme->ownFrequency().mhz, 108);
        ASSERT_EQ(dme->ownFrequency().hundredths, 5);
    }
    void TearDown() override {
        dme.reset();
        DeviceFixture::TearDown();
    }

    static const Navaid& lahr() { return station(*navaids, "LRD"); }
    static const Navaid& hall() { return station(*navaids, "SHD"); }
    static GeoPoint middle() {
        return GreatCircle::destination(hall().position,
                                        GreatCircle::bearingDegrees(hall().position, lahr().position),
                                        GreatCircle::distanceNm(hall().position, lahr().position) / 2.0);
    }
    // The aircraft `nm` from `from` toward `to`, `aboveGroundFeet` over ground at sea level.
    void placeAircraft(const Navaid& from, const Navaid& to, double nm, double aboveGroundFeet) {
        const GeoPoint p = GreatCircle::destination(
            from.position, GreatCircle::bearingDegrees(from.position, to.position), nm);
        host.setSimVar("Plane Latitude", "radians", 0, p.latitudeDegrees * DmeComputer::RADIANS_PER_DEGREE);
        host.setSimVar("Plane Longitude", "radians", 0, p.longitudeDegrees * DmeComputer::RADIANS_PER_DEGREE);
        host.setSimVar("PLANE ALT ABOVE GROUND", "nmile", 0, aboveGroundFeet / FEET_PER_NM);
        host.setSimVar("Plane Altitude", "nmile", 0, aboveGroundFeet / FEET_PER_NM);
        aircraft = p;
        altitudeFeet = aboveGroundFeet;
    }
    // The slant distance the window should show for a station, in nm.
    double slantTo(const Navaid& n) const {
        const double ground = GreatCircle::distanceNm(aircraft, n.position);
        const double height = (altitudeFeet - n.elevationFeet) / FEET_PER_NM;
        return std::sqrt(ground * ground + height * height);
    }
    // The distance window read back as a number (its point lit below 100 nm), or -1 for dashes.
    double shownNm() const {
        const std::string text = narrow(dme->distanceText());
        if (text.find('-') != std::string::npos) {
            return -1.0;
        }
        const double digits = std::stod(text);
        return dme->pointOn() ? digits / 10.0 : digits;
    }

    static std::vector<Navaid>* navaids;
    gfx::FontFamily noFamily;
    std::unique_ptr<Dme> dme;
    GeoPoint aircraft;
    double altitudeFeet = 0.0;
};

std::vector<Navaid>* DmeOverRealNavaids::navaids = nullptr;

TEST_F(DmeOverRealNavaids, TheNearerOfTwoStationsOnTheFrequencyIsShownAndTheFartherNever) {
    // 30 nm from SHD toward LRD at 10,000 ft: both lie within 200 nm and the horizon; SHD is nearer.
    placeAircraft(hall(), lahr(), 30.0, 10000.0);
    run(*dme, 2100);
    EXPECT_NEAR(shownNm(), slantTo(hall()), 0.15) << narrow(dme->distanceText());
    EXPECT_GT(slantTo(lahr()) - shownNm(), 20.0);

    // Flown on until LRD is the nearer: the next search two seconds on shows LRD.
    placeAircraft(lahr(), hall(), 25.0, 10000.0);
    run(*dme, 2100);
    EXPECT_NEAR(shownNm(), slantTo(lahr()), 0.15) << narrow(dme->distanceText());
}

TEST_F(DmeOverRealNavaids, BelowTheRadioHorizonNeitherStationIsReceived) {
    // Midway, 44.7 nm from each, 200 ft above the ground: the horizon lies at about 34 nm.
    placeAircraft(hall(), lahr(), GreatCircle::distanceNm(hall().position, lahr().position) / 2.0, 200.0);
    run(*dme, 2100);
    EXPECT_EQ(shownNm(), -1.0) << narrow(dme->distanceText());
    // Climbing to 3,000 ft puts both within the horizon (about 133 nm): the nearer is shown.
    placeAircraft(hall(), lahr(), 40.0, 3000.0);
    run(*dme, 2100);
    EXPECT_NEAR(shownNm(), slantTo(hall()), 0.15) << narrow(dme->distanceText());
}

} // namespace

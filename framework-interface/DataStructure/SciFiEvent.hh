#pragma once

#include <vector>

#include "DataStructure/SciFiCluster.hh"
#include "DataStructure/SciFiHelicalPRTrack.hh"
#include "DataStructure/SciFiSpacePoint.hh"
#include "DataStructure/SciFiStraightPRTrack.hh"
#include "DataStructure/SciFiTrack.hh"

namespace VANT {

using SciFiClusterPArray = std::vector<SciFiCluster*>;
using SciFiSpacePointPArray = std::vector<SciFiSpacePoint*>;
using SciFiStraightPRTrackPArray = std::vector<SciFiStraightPRTrack*>;
using SciFiHelicalPRTrackPArray = std::vector<SciFiHelicalPRTrack*>;
using SciFiTrackPArray = std::vector<SciFiTrack*>;

// The scintillating-fibre tracker data of one reconstructed event.
// Owns every record in its five lists; copies are deep.
class SciFiEvent {
 public:
  SciFiEvent() = default;
  SciFiEvent(const SciFiEvent& other);
  SciFiEvent& operator=(const SciFiEvent& other);
  virtual ~SciFiEvent();

  const SciFiClusterPArray& GetClusters() const { return _clusters; }
  const SciFiSpacePointPArray& GetSpacePoints() const { return _space_points; }
  const SciFiStraightPRTrackPArray& GetStraightPRTracks() const { return _straight_tracks; }
  const SciFiHelicalPRTrackPArray& GetHelicalPRTracks() const { return _helical_tracks; }
  const SciFiTrackPArray& GetTracks() const { return _tracks; }

  // Each takes ownership of the record; a null record is ignored.
  void AddCluster(SciFiCluster* cluster);
  void AddSpacePoint(SciFiSpacePoint* point);
  void AddStraightPRTrack(SciFiStraightPRTrack* track);
  void AddHelicalPRTrack(SciFiHelicalPRTrack* track);
  void AddTrack(SciFiTrack* track);

 private:
  void Clear();
  void CopyFrom(const SciFiEvent& other);

  SciFiClusterPArray _clusters;                 // owned
  SciFiSpacePointPArray _space_points;          // owned
  SciFiStraightPRTrackPArray _straight_tracks;  // owned
  SciFiHelicalPRTrackPArray _helical_tracks;    // owned
  SciFiTrackPArray _tracks;                     // owned
};

}  // namespace VANT

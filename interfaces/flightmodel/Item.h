#pragma once
// One item of an aeroplane's airframe: a rigid piece (wing panel, tail, cowling ...) with its frame
// inside the aircraft (ics inside acs), its share of the take-off mass, its named hit parts, its
// roles and its damage (skin life and fire). Hits on an item take its life and give the systems it
// carries their share; an item whose life reaches 0 breaks off when its data allows (CAirframe).
#include "interfaces/flightmodel/AeroplaneData.h"
#include "interfaces/flightmodel/DamageModel.h"
#include "interfaces/flightmodel/HitRecords.h"
#include "interfaces/flightmodel/Result.h"
#include "interfaces/flightmodel/StaticObject.h"

#include <vector>

namespace TVK
{
class CAirframe;
class CDynamicBody;

class CItem
{
public:
  CItem(CAirframe& owner, const SItemData& data, const CDynamicBody& body);
  virtual ~CItem() = default;
  CItem(const CItem&) = delete;
  CItem& operator=(const CItem&) = delete;

  int getIndex() const { return m_Data.m_iIndex; }
  const char* getName() const { return m_Data.m_sName.c_str(); }
  // −1 for the base item.
  int getParent() const { return m_Data.m_iParent; }
  const SItemData& getData() const { return m_Data; }
  double getMassShare() const { return m_Data.m_dMassShare; }
  bool hasRole(std::uint32_t role) const { return (m_Data.m_uRoles & role) != 0; }
  const CStaticObject& getFrame() const { return m_Frame; }
  const std::vector<SUnitPart>& getParts() const { return m_Parts; }
  void addPart(const SNamedPartData& part);

  CDamageModel& getDamageModel() { return m_Damage; }
  const CDamageModel& getDamageModel() const { return m_Damage; }
  double getLife() const { return m_Damage.getLife(); }
  double getFire() const { return m_Damage.getFire(); }

  // The item's frame and the aircraft's (acs: own axes about the centre of mass) and the world's.
  CVector3D calcPosition_acsByPosition_ics(const CVector3D& p) const;
  CVector3D calcPosition_icsByPosition_acs(const CVector3D& p) const;
  CVector3D calcVector3D_acsByVector3D_ics(const CVector3D& v) const;
  CVector3D calcVector3D_icsByVector3D_acs(const CVector3D& v) const;
  CVector3D calcPosition_wcsByPosition_ics(const CVector3D& p) const;
  CVector3D calcPosition_icsByPosition_wcs(const CVector3D& p) const;
  CVector3D calcVector3D_wcsByVector3D_ics(const CVector3D& v) const;
  CVector3D calcVector3D_icsByVector3D_wcs(const CVector3D& v) const;
  // The world velocity of a point of the item.
  CVector3D calcSpeed_wcsInPosition_ics(const CVector3D& p) const;

  // A network image refreshes the item's world pose from its body before a shot or a fragment
  // needs it; with force even when the body did not move.
  void updateNetItemPositionAndOrientation(bool force);
  const CVector3D& getWorldPosition() const { return m_WorldPosition; }
  const COrientation& getWorldOrientation() const { return m_WorldOrientation; }

  // A force (N) and a moment (N m) in the item's own axes, applied at the item's position during
  // the next step of the aircraft, then cleared. Non-finite values are refused with a report.
  RESULT setExternalForce_ocs(const CVector3D& force);
  RESULT setExternalMoment_ocs(const CVector3D& moment);
  const CVector3D& getExternalForce_ocs() const { return m_ExternalForce; }
  const CVector3D& getExternalMoment_ocs() const { return m_ExternalMoment; }
  bool hasExternalLoad() const { return m_bExternalLoad; }
  void clearExternalLoad();

  // Hits on a part of the item (0 .. the item's part count − 1, else a report and no damage).
  virtual RESULT directHit(int part, const SDirectHitToArmored& hit);
  virtual RESULT explosionHit(int part, const SExplosionHitToArmored& hit);
  // An airscrew cutting into the item takes damage (life) of it; cut marks the part's links.
  RESULT airRamming(int part, bool cut, double damage);

  // The frame needs repair while the item is off the airframe or its life is short of whole.
  bool isNeedToRepairStructuralFrame() const;
  // The share of a repair job done on the frame (the item's life, as CDamageModel::repair).
  void repairStructuralFrame(double share);
  // Puts an item that broke off back on the airframe, whole.
  RESULT reConnectToBaseItem();

  // The item leaves the picture (hidden) and the airframe for good with its children (deleted).
  void hideSystem() { m_bHidden = true; }
  bool isHidden() const { return m_bHidden; }
  void deleteSystem(bool children);
  bool isDeleted() const { return m_bDeleted; }

private:
  CAirframe& m_Owner;
  SItemData m_Data;
  const CDynamicBody& m_Body;
  CStaticObject m_Frame;
  std::vector<SUnitPart> m_Parts;
  CDamageModel m_Damage;
  CVector3D m_ExternalForce, m_ExternalMoment;
  bool m_bExternalLoad = false;
  CVector3D m_WorldPosition;
  COrientation m_WorldOrientation;
  bool m_bHidden = false;
  bool m_bDeleted = false;
};
} // namespace TVK

/*
 * Places one airframe item in the aircraft and in the world, and passes what happens to it on to
 * its owner. Conversions chain two frames, the item's inside the aircraft and the body's inside
 * the world, reading the body anew at each call. Hits are checked against the item's named parts,
 * then the owner applies the damage. External loads are held here until cleared, and the owner is
 * told when one is set. Owner and body are held by reference and must stay alive while the item is
 * in use.
 */
#include "interfaces/flightmodel/Item.h"

#include "interfaces/flightmodel/Airframe.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/DynamicBody.h"

#include <cmath>

namespace TVK
{

CItem::CItem(CAirframe& owner, const SItemData& data, const CDynamicBody& body)
  : m_Owner(owner), m_Data(data), m_Body(body)
{
  m_Frame.setPosition(CVector3D(data.m_Position));
  COrientation& axes = m_Frame.getOrientation();
  axes.setYaw(data.m_Axes[0]), axes.setPitch(data.m_Axes[1]), axes.setRoll(data.m_Axes[2]);
  // The matrix has to follow the angles and the quaternion the matrix, and both come before the
  // world pose, which multiplies that quaternion.
  axes.updateRotationMatrixByAngles();
  axes.updateQuaternionByRotationMatrix();
  // Forced, so that the world orientation is set whatever the position compares equal to.
  updateNetItemPositionAndOrientation(true);
}

void CItem::addPart(const SNamedPartData& part)
{
  SUnitPart unit;
  unit.m_ConvexName.setName(part.m_sName.c_str());
  unit.m_iItem = part.m_iItem;
  unit.m_iPart = part.m_iPart;
  m_Parts.push_back(unit);
}

// The frame stands in the aircraft, so its bcs is the aircraft's axes (acs) and its ocs the item's
// own (ics).
CVector3D CItem::calcPosition_acsByPosition_ics(const CVector3D& p) const
{
  return m_Frame.calcPosition_bcsByPosition_ocs(p);
}

CVector3D CItem::calcPosition_icsByPosition_acs(const CVector3D& p) const
{
  return m_Frame.calcPosition_ocsByPosition_bcs(p);
}

CVector3D CItem::calcVector3D_acsByVector3D_ics(const CVector3D& v) const
{
  return m_Frame.getOrientation().calcVector3D_bcsByVector3D_ocs(v);
}

CVector3D CItem::calcVector3D_icsByVector3D_acs(const CVector3D& v) const
{
  return m_Frame.getOrientation().calcVector3D_ocsByVector3D_bcs(v);
}

// Goes through the aircraft's axes: for the body, bcs is the world and ocs the aircraft. The
// vector versions use the orientations alone and so leave out both offsets.
CVector3D CItem::calcPosition_wcsByPosition_ics(const CVector3D& p) const
{
  return m_Body.calcPosition_bcsByPosition_ocs(calcPosition_acsByPosition_ics(p));
}

CVector3D CItem::calcPosition_icsByPosition_wcs(const CVector3D& p) const
{
  return calcPosition_icsByPosition_acs(m_Body.calcPosition_ocsByPosition_bcs(p));
}

CVector3D CItem::calcVector3D_wcsByVector3D_ics(const CVector3D& v) const
{
  return m_Body.getOrientation().calcVector3D_bcsByVector3D_ocs(calcVector3D_acsByVector3D_ics(v));
}

CVector3D CItem::calcVector3D_icsByVector3D_wcs(const CVector3D& v) const
{
  return calcVector3D_icsByVector3D_acs(m_Body.getOrientation().calcVector3D_ocsByVector3D_bcs(v));
}

CVector3D CItem::calcSpeed_wcsInPosition_ics(const CVector3D& p) const
{
  // The body gives the point's velocity along its own axes, so it still has to be turned into the
  // world's.
  return m_Body.getOrientation().calcVector3D_bcsByVector3D_ocs(
    m_Body.calcSpeed_ocsInPoint_ocs(calcPosition_acsByPosition_ics(p)));
}

void CItem::updateNetItemPositionAndOrientation(bool force)
{
  const CVector3D at = calcPosition_wcsByPosition_ics(CVector3D());
  if (!force && at.x == m_WorldPosition.x && at.y == m_WorldPosition.y && at.z == m_WorldPosition.z)
    return;
  m_WorldPosition = at;
  // The item's axes in the world: the item's own rotation, then the body's (w, x, y, z).
  const double* b = m_Body.getOrientation().getQuaternion();
  const double* i = m_Frame.getOrientation().getQuaternion();
  const double q[4] = {b[0] * i[0] - b[1] * i[1] - b[2] * i[2] - b[3] * i[3],
                       b[0] * i[1] + b[1] * i[0] + b[2] * i[3] - b[3] * i[2],
                       b[0] * i[2] - b[1] * i[3] + b[2] * i[0] + b[3] * i[1],
                       b[0] * i[3] + b[1] * i[2] - b[2] * i[1] + b[3] * i[0]};
  m_WorldOrientation.setQuaternion(q);
}

RESULT CItem::setExternalForce_ocs(const CVector3D& force)
{
  if (!isFinite(force))
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CItem::setExternalForce_ocs",
                                    "A non-finite value was refused!\nitem = %i", getIndex());
  // A new force replaces the earlier one instead of adding to it; a refused one leaves the earlier
  // load in place.
  m_ExternalForce = force;
  m_bExternalLoad = true;
  m_Owner.noteExternalLoad();
  return RESULT_OK;
}

RESULT CItem::setExternalMoment_ocs(const CVector3D& moment)
{
  if (!isFinite(moment))
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CItem::setExternalMoment_ocs",
                                    "A non-finite value was refused!\nitem = %i", getIndex());
  m_ExternalMoment = moment;
  m_bExternalLoad = true;
  m_Owner.noteExternalLoad();
  return RESULT_OK;
}

void CItem::clearExternalLoad()
{
  // Force and moment share one flag, so they are cleared together.
  m_ExternalForce = m_ExternalMoment = CVector3D();
  m_bExternalLoad = false;
}

namespace
{
RESULT reportPart(int line, const char* method, const CItem& item, int part)
{
  return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, line, method,
                                  "The part is out of range: [0...%i]!\nitem = %i, part = %i",
                                  int(item.getParts().size()) - 1, item.getIndex(), part);
}

// Compares with the part numbers stored by addPart, not with list positions; an item without parts
// refuses every hit.
bool validPart(const CItem& item, int part)
{
  for (const SUnitPart& p : item.getParts())
    if (p.m_iPart == part)
      return true;
  return false;
}
} // namespace

RESULT CItem::directHit(int part, const SDirectHitToArmored& hit)
{
  if (!validPart(*this, part))
    return reportPart(__LINE__, "TVK::CItem::directHit", *this, part);
  m_Owner.damageItem(*this, part, hit.getEffectiveDamage(), true);
  return RESULT_OK;
}

RESULT CItem::explosionHit(int part, const SExplosionHitToArmored& hit)
{
  if (!validPart(*this, part))
    return reportPart(__LINE__, "TVK::CItem::explosionHit", *this, part);
  m_Owner.damageItem(*this, part, hit.getEffectiveDamage(), true);
  return RESULT_OK;
}

RESULT CItem::airRamming(int part, bool cut, double damage)
{
  if (!validPart(*this, part))
    return reportPart(__LINE__, "TVK::CItem::airRamming", *this, part);
  if (!std::isfinite(damage) || damage < 0.0)
    return RESULT_BAD_INPUT;
  // damage is life here: the owner takes it in its own damage units.
  m_Owner.damageItem(*this, cut ? part : -1, damage * CAirframe::ITEM_STRENGTH * m_Data.m_dLife, false);
  return RESULT_OK;
}

bool CItem::isNeedToRepairStructuralFrame() const
{
  return !m_Owner.isItemExists(getIndex()) || m_Damage.isNeedToRepair();
}

void CItem::repairStructuralFrame(double share)
{
  m_Damage.repair(share);
  // Comes after the repair, so the owner writes the arguments with the new life already in place.
  m_Owner.writeItemArguments(getIndex());
}

RESULT CItem::reConnectToBaseItem()
{
  return m_Owner.reConnectItem(*this);
}

void CItem::deleteSystem(bool children)
{
  m_bDeleted = true;
  m_bHidden = true;
  if (!children)
    return;
  // Children follow their parent in the list.
  CItem* const* items = m_Owner.getPointersToItems();
  // One forward pass also reaches grandchildren: if 3 is the parent of 5 and 5 of 7, deleting 3
  // marks 5, which is already deleted when 7 is looked at. The calls pass false because this loop
  // does the descending itself.
  for (int i = getIndex() + 1; i < m_Owner.getNumItems(); ++i)
  {
    const int parent = items[i]->getParent();
    if (parent >= 0 && items[parent]->isDeleted() && parent >= getIndex())
      items[i]->deleteSystem(false);
  }
}
} // namespace TVK
